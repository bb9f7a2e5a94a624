// What the files of the form interpreter share, and what its unit tests look
// at: the loader's record, the tokenizer, the number reader and the page-file
// reader, each over the interpreter it is given.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include <vector>

#include <folimar/cla.h>
#include <folimar/utf.h>

#include "base/inteiro.h"
#include "interp/int.h"

// Longest line the reader delivers; longer lines come in pieces.
constexpr int kLinhaDados = 255;
// Longest format line; a longer physical line is read as several.
constexpr int kLinhaFormato = 511;
// Largest format file that is loaded: far above any real layout, and a
// bound on the memory an endless or mistaken source (/dev/zero) can take.
constexpr size_t kMaximoFormato = size_t{64} << 20;

// A number in the manner of atof, as a float (integers: base/inteiro.h).
float LeDecimal(const char *s);

// The check mode's view of a load. With a record set, an error does not end
// the load: it is noted here and its line left out, and the load goes on.
// Lines are counted as the loader counts them: the lines that hold a token.
struct RegistroDeCarga {
    struct Erro {
        int linha;
        std::string msg;
    };
    std::vector<Erro> erros;
    // The line of every object stored, by list: the fixed then the variable
    // objects of the front, the back, the continuation block, the final block.
    std::vector<int> linhas[8];
    std::vector<int> filtradas;  // lines the mark range dropped
    // The format file's bytes as the check read them, loaded in place of the
    // file: a pipe can be read only once, and every load of one check then
    // sees the same text. Null: the file is read.
    const std::string *bytes = nullptr;
};
// InicializaInterp with a record of the load; the record is the caller's,
// for this load alone.
int CarregaComRegistro(Interpretador &in, AjustesPagina &ajustes, const char *formato,
                       const char *dados, std::string &msg, RegistroDeCarga &registro,
                       int descritor_dados = -1);

// The block a format line belongs to: VERSO, CONTINUACAO and FINAL each open
// theirs, for the lines after it. The record's lists are numbered block * 2,
// plus 1 for the variable objects.
enum class BlocoDoFormato { Frente, Verso, Continuacao, Final };

// The loader's current mark, which the lines before a format file's first
// MARCA line are filtered with: kept across loads, as the last MARCA of the
// load before left it. For a check that loads besides the conversion and
// must leave the next load as it would have been.
int MarcaDoCarregador(const Interpretador &in);
void DefineMarcaDoCarregador(Interpretador &in, int marca);

// A text read as UTF-8, in ISO-8859-1 (a leading byte order mark dropped).
std::string DecodificaUtf8(std::string_view bruto, utf2iso_conta &conta);

// Offset of the reader in the page file: where the next line starts.
long PosicaoDados(const Interpretador &in);
// Whether a read has met the end of the page (or of the file): every read of
// the page is empty from then on.
bool PaginaLida(const Interpretador &in);
// Where section `secao` (1 to kSecoes) stands on the page: 0 its header not
// found yet, -1 its lines ended, else the offset of its next line.
long EstadoDaSecao(const Interpretador &in, int secao);

// A line read by fgets into `texto` (room for one byte more) that the end of
// `f` ended gets the line end it lacks.
void TerminaUltimaLinha(char *texto, std::FILE *f);

// The token rule of a format line, the one the loader and the check mode
// both read by: tokens are separated by blanks, tabs and line ends; a token
// after the first that begins with a double quote runs to the next double
// quote, tab or line end; text that runs to the end without such a character
// is no token. `emite(inicio, fim, citado)` gets each token as the bytes
// [inicio, fim) of `texto` (a quoted one without its quote); texto[fim] is the
// character that ended it.
template <class Emite>
inline void SeparaTokens(std::string_view texto, Emite &&emite) {
    const auto separador = [](char c) { return c == '\r' || c == '\n' || c == '\t' || c == ' '; };
    const auto fim_de_citacao = [](char c) {
        return c == '"' || c == '\r' || c == '\n' || c == '\t';
    };
    size_t i = 0;
    const size_t n = texto.size();
    while (i < n && separador(texto[i]))
        ++i;
    bool primeiro = true;
    while (i < n) {
        size_t inicio;
        const bool citado = !primeiro && texto[i] == '"';
        if (citado) {
            inicio = ++i;
            while (i < n && !fim_de_citacao(texto[i]))
                ++i;
        } else {
            inicio = i;
            while (i < n && !separador(texto[i]))
                ++i;
        }
        if (i == n) return;
        emite(inicio, i, citado);
        ++i;
        while (i < n && separador(texto[i]))
            ++i;
        primeiro = false;
    }
}

// The tokens of a format line, in order, owned by the object: the list is
// freed with it.
struct Tokens {
    Lista *primeiro = nullptr;
    Lista *ultimo = nullptr;  // for appends in constant time
    Tokens() = default;
    Tokens(const Tokens &) = delete;
    Tokens &operator=(const Tokens &) = delete;
    ~Tokens() { LiberaLista(primeiro); }
};
// Appends the tokens of `texto`, split by the loader's rules, to `t`.
void SeparaArgs(std::string_view texto, Tokens &t);
void EsvaziaArgs(Tokens &t);
int ContaArgs(const Lista *lista);
// The i-th token (0 is the command), or null past the last one.
const char *Arg(const Lista *lista, int i);

// The page-file reader. `linha` has room for kLinhaDados + 1 bytes; 0 a line
// (or a page end that is not the end of the file), 1 the end of the file.
int readline(Interpretador &in, char *linha);
// What a read of a section found.
enum class LidoDaSecao {
    Linha,         // a line of the section, in the field
    Nada,          // nothing read: no page file, a section past the last, the page
                   // read to its end, or the section used up before
    Ponto,         // a line that begins with a full stop ends the section (left unread)
    SemCabecalho,  // the section's header is not on the page
    Vazia,         // the header is there, and the page ends right after it
    FimDaPagina,   // the section's lines ran into the page end (the end of the file)
};
// The next line of section `secao` (0 or less: the next line of the page).
// A numbered section that finds no line (SemCabecalho, Vazia, FimDaPagina) is
// used up for the page and leaves the file where it stood: the other
// sections' reads go on. Section 0 meeting the page end ends the page.
LidoDaSecao LeDados(Interpretador &in, int secao, std::string &campo, bool bruto = false);
void SetaVar(Interpretador &in, std::string_view linha, std::string_view spec);
// SetaVar in two halves, so that a capture token read once can serve every
// page: the name (a prefix of the token, at most kNomeVar characters), start
// and length of the token; and the entry made from them.
void SeparaCaptura(std::string_view token, std::string_view &nome, int &inicio, int &tamanho);
void IncluiVar(Interpretador &in, std::string_view linha, std::string_view nome, int inicio,
               int tamanho);
// False when no variable of the page answers to `nome` (the value is empty).
bool LeVar(Interpretador &in, std::string_view nome, std::string &valor);
// How many lines reads of section `secao` would still deliver on the page,
// counted up to `limite`; the reader is left as it was.
long ContaLinhasDaSecao(Interpretador &in, int secao, long limite);
// The variables captured on the current page: how many, and the i-th entry
// ("%-20s%s": the name padded to kNomeVar, then the value).
size_t NumeroDeVars(const Interpretador &in);
std::string_view Var(const Interpretador &in, size_t i);

// The bill (int_conta.cpp) and what the page interpreter tells it and finds
// out for it (int_desenho.cpp).
// The first TABELA drawn on the side at hand: its section and the lines it
// drew; later ones on the side are not the bill's table.
void NotaTabelaDoLado(Interpretador &in, int secao, long lidas);
// The rows per side of the first TABELA of the front's, or the continuation
// block's, variable objects; -1 without one.
int LinhasDaTabelaNaFrente(Interpretador &in);
int LinhasDaTabelaNaContinuacao(Interpretador &in);
// Whether an object of a variable list shows PAGINAS.
bool MostraPaginas(Interpretador &in);
// The lines the front's table will find on the current page: the front's
// variable objects read up to the table as drawing reads them, drawing
// nothing, and its section's lines counted from there; then the page is read
// again from its start. Only before anything of the page is drawn.
long LinhasDaTabelaDaPagina(Interpretador &in);

// The data name that SalvaObjetos writes for a format saved at `caminho`
// when no data file is known.
std::string NomeDosDados(std::string_view caminho);

// Opens `caminho` as the page file (closing any earlier one) and measures it.
// 0, or the system error number when it cannot be opened (EISDIR for a
// folder).
int AbreDados(Interpretador &in, const char *caminho);
// The same over a copy of `descritor`, read from the start of the file; the
// caller keeps its own descriptor.
int AbreDadosDescritor(Interpretador &in, int descritor);
void FechaDados(Interpretador &in);
// Back to "no page read yet": offset 0, flags cleared, sections and variables
// forgotten. The file stays as it is.
void ZeraLeitor(Interpretador &in);
