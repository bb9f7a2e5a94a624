// The PDF lexer of the joiner: values read from a window of a part's bytes,
// their atoms (numbers, strings, true/false/null) and names kept as written
// so that they are copied back byte for byte.
//
// A window may end before the value does: the reader is told so (`Curto`)
// and reads a larger window. Nesting, the numbers' sizes and the bytes a
// token may hold are bounded, so a damaged part is refused, never followed.
#ifndef FOLIMAR_RENDER_PDF_LEXICO_PDF_H
#define FOLIMAR_RENDER_PDF_LEXICO_PDF_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The greatest object number of a part (and of the joined file's parts).
constexpr int64_t kMaiorNumeroPdf = int64_t{1} << 30;

bool EspacoPdf(char c);
bool RegularPdf(char c);

// A value of the file, its atoms kept as written.
struct Valor {
    enum class Tipo { Atomo, Nome, Ref, Lista, Dicionario } tipo = Tipo::Atomo;
    std::string texto;         // an atom (number, string, true/false/null) or a name, as written
    int64_t ref = 0;           // the object a reference names
    std::vector<Valor> itens;  // a list's items; a dictionary's keys and values, alternating
};

// A name with its #xx escapes resolved, to compare keys ("/A#42" is "AB").
std::string NomeLido(std::string_view nome);

// The value of `chave` in a dictionary (its last occurrence, as readers
// take it); nullptr when absent or `dicionario` is none.
const Valor *Chave(const Valor &dicionario, std::string_view chave);
bool EhNome(const Valor *v, std::string_view nome);
// A whole number without sign (a leading '+' is read); false for anything else.
bool Inteiro(const Valor *v, long &n);

// The bytes of a literal string as written, "(...)", its escapes resolved.
std::string TextoLiteral(std::string_view s);

// Reads values from a window of the file. `ate_o_fim`: the window ends
// where the file does, so a value cut by it is damage, not a short read.
class Analisador {
  public:
    Analisador(std::string_view s, bool ate_o_fim) : s_(s), ate_o_fim_(ate_o_fim) {}

    size_t Posicao() const { return p_; }
    // The window ended before the value did: read a larger one.
    bool Curto() const { return curto_; }

    void PulaEspacos();
    // A keyword or number as written, empty at a delimiter.
    std::string_view Palavra();
    // A whole number without sign; -1 when the next word is none.
    long Numero();
    // The next value; false at damage (or a short window: Curto).
    bool LeValor(Valor &v, int profundidade = 0);

    // The references of the outermost dictionary's /Kids go into `kids`,
    // not into its value (a page tree node of cairo's lists every page).
    void ColetaKids(std::vector<uint32_t> *kids) { kids_ = kids; }

  private:
    template <typename Poe>
    bool LeItens(int profundidade, const Poe &poe);
    bool LeDicionario(Valor &v, int profundidade);
    bool LeLiteral(Valor &v);
    bool LeHexadecimal(Valor &v);
    bool LeNumeroOuRef(Valor &v);
    bool Acabou();

    std::string_view s_;
    std::vector<uint32_t> *kids_ = nullptr;
    size_t p_ = 0;
    bool ate_o_fim_;
    bool curto_ = false;
};

#endif
