// The form interpreter: format loader, page interpreter, data file reader,
// captured variables and the editing interface over the object lists.
//
// Its state is an interpreter's own (`Interpretador`), which whoever runs it
// makes (a run of the converter, a check, a test) and hands to every
// function: the object lists of both sides, the mark range and the back
// side's kind (set by the job loop and the loader), the loader's current
// mark, the open page file with its position and captured variables, the
// bill being drawn, and the page interpreter's prepared lines. Each part is
// one file's own. The files share what they share through interp/int_priv.h;
// the command table is interp/comandos.h.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <folimar/cla.h>
#include <folimar/utf.h>

#include "base/leitor.h"
#include "interp/comandos.h"
#include "output/imp.h"

constexpr int kSecoes = 32;
// Width of the name field of a variable entry.
constexpr int kNomeVar = 20;

// The object lists of one page side: the fixed objects, drawn from the
// format alone, and the variable ones, drawn with the page's data.
struct ListasDoLado {
    Lista *fixos = nullptr;
    Lista *variaveis = nullptr;
};

// The blocks of a bill that goes on to continuation sides: the objects of
// every continuation side (CONTINUACAO), those of the last side only (FINAL).
struct ListasDaConta {
    ListasDoLado continuacao;
    ListasDoLado final;
    bool continuacao_com_verso = false;  // CONTINUACAO VERSO: the back side behind each
    bool tabela_na_frente = false;       // the front's variable objects hold a TABELA
};

// The job's mark range, which the job loop sets before the job's load: only
// the lines of blocks whose mark lies in it are loaded. 0: no bound.
struct FaixaDeMarcas {
    int inicio = 0;
    int fim = 0;
};

// The loaded format and what the loader keeps from one load to the next
// (int.cpp owns it): the object lists, freed with it.
struct CargaDoFormato {
    ListasDoLado frente;  // the front side
    ListasDoLado verso;   // the back side (empty: the format has none)
    ListasDaConta blocos;
    // Last nodes of the lists that grow in loops, for constant-time appends.
    struct Fins {
        ListasDoLado frente;
        ListasDoLado verso;
        ListasDoLado continuacao;
        ListasDoLado final;
    } fins;
    std::string arqdados;   // path of the file opened for the reader, or empty
    Lista *novo = nullptr;  // line appended last by the editing interface
    FaixaDeMarcas faixa;
    // Lines before a format file's first MARCA line are filtered with the
    // mark the load before left: it is kept across loads.
    int marca = 0;
    char tipo_verso = 'n';  // matters only with a back side
    // --utf8: format files are read as UTF-8 and decoded into ISO-8859-1, so
    // the loader and the page interpreter see 8-bit text as always. What the
    // decoding met is kept per file, so that a file loaded for every job
    // counts once.
    bool em_utf8 = false;
    std::map<std::string, utf2iso_conta> contas_utf8;

    CargaDoFormato() = default;
    CargaDoFormato(const CargaDoFormato &) = delete;
    CargaDoFormato &operator=(const CargaDoFormato &) = delete;
    ~CargaDoFormato();
};

// The page-file reader's state (int_dados.cpp owns it; no other file looks
// inside but the reader's tests).
struct LeitorDeDados {
    // The page file, read through a reader of its own: the page reader asks
    // for its position after every line and moves back to saved positions
    // all the time, and both are plain arithmetic as long as the position
    // lies in the buffer, where a stdio stream would ask the system each time.
    Leitor arquivo;
    long tamarq = 0;            // size of the page file, for a page end at the end of the file
    long pag = 0;               // offset where the current page begins
    int fimpag = 0;             // a page end was read on the current page
    int fimarq = 0;             // the end of the page file was reached
    long secoes[kSecoes] = {};  // 0 header not found yet, -1 exhausted, else next offset
    // What the reads of the current page met that the flags no longer show:
    // a read of a section ran into the end of the file and was undone.
    bool fim_do_arquivo_visto = false;
    // Bytes of the line readline read last: a NUL byte may stand among them.
    size_t tamanho_lido = 0;

    // The variables captured on the current page, "%-20s%s" entries in the
    // order of capture: the first `num_vars` of `vars`. The entries of
    // earlier pages are kept, their room with them, for the pages to come (a
    // few thousand at most): every page captures its variables anew, and an
    // allocation and a free for each entry were a good part of a capture. A
    // deque, so that an entry stays where it is while the page's others are
    // appended (the index below points at their texts).
    std::deque<std::string> vars;
    size_t num_vars = 0;

    // The variables of a page by name. LeVar takes the first entry whose name
    // field begins with the name asked for, compared over that name's length,
    // so one table per length asked for: the table of length L holds, for
    // every L-byte prefix of a name field, the first entry that has it. A
    // table is made on the first lookup of its length and brought up to date
    // at every later one, with the entries captured since; a page with a few
    // variables is scanned instead. Without it, a page of N captures and N
    // lookups took time in N squared.
    // Open addressing over entry texts, the key being the first `tamanho`
    // bytes of an entry: no allocation per entry, and the slots are kept from
    // page to page. Each slot keeps the key's hash, so a probe compares bytes
    // only when the hashes agree, and growing the table hashes nothing again.
    struct Slot {
        const char *texto;  // null: free
        size_t espalhado;
    };
    struct Indice {
        bool feito = false;
        size_t inseridas = 0;  // entries in the table: the first of the page's
        size_t usados = 0;
        std::vector<Slot> slots;
    };
    Indice indices[kNomeVar + 1];
};

// The bill being drawn (int_conta.cpp owns it).
struct EstadoDaConta {
    // The first TABELA drawn on the side at hand: its section and the lines
    // it drew.
    struct TabelaDoLado {
        bool desenhada = false;
        int secao = 0;
        long lidas = 0;
    };
    int lado = 1;
    int lados = 0;  // 0: not known yet
    TabelaDoLado tabela;
    long sem_lugar = 0;
};

// An object line as the passes use it: its tokens, their values as numbers
// and its command, worked out once. The same text always gives the same
// tokens, so a line is split again only when its text has changed (a list
// edited, or released and loaded anew); every other page reuses the work.
struct ObjetoPreparado {
    std::string texto;  // the object line the rest was made from
    std::vector<std::string> tokens;
    std::vector<float> decimais;       // LeDecimal of each token
    std::vector<int> inteiros;         // LeInteiro of each token
    Comando comando = Comando::Texto;  // looked at only when passo >= 0
    int passo = -1;                    // the table's pass; -1 nothing drawn
    // CAPTURA: each capture token taken apart, its name kept as a length.
    struct Recorte {
        size_t tamanho_nome;
        int inicio;
        int tamanho;
    };
    std::vector<Recorte> recortes;
};

// Prepared lines by position, one slot for each object list (named by the
// caller, who knows which list it draws), so what is kept is bounded by the
// lists' lengths.
// `ordem` holds the positions of the first `tamanho` lines in drawing order
// (pass by pass, list order within a pass); it is worked out again only when
// a line or the length has changed.
struct ListaPreparada {
    std::vector<ObjetoPreparado> objetos;
    std::vector<size_t> ordem;
    size_t tamanho = 0;
    // Worked out with the order: the first TABELA in drawing order (an index
    // into `objetos`, or -1), and whether an object shows PAGINAS.
    long tabela = -1;
    bool paginas = false;
};

// The page interpreter's state (int_desenho.cpp owns it): every object list's
// prepared lines, and scratch buffers, reused so that drawing an object
// allocates nothing.
struct DesenhoPreparado {
    ListaPreparada fixos_frente;
    ListaPreparada fixos_verso;
    ListaPreparada variaveis_frente;
    ListaPreparada variaveis_verso;
    // The lists of a bill's continuation and last sides.
    ListaPreparada fixos_continuacao;
    ListaPreparada variaveis_continuacao;
    ListaPreparada fixos_final;
    ListaPreparada variaveis_final;
    std::string campo;
    std::array<std::string, 6> formatos;
    std::array<std::string, 6> valores;
};

// One interpreter: what a run of pages through the loaded format reads and
// draws. The run that converts or checks makes one and keeps it for its
// jobs; it is not copied.
struct Interpretador {
    CargaDoFormato carga;
    LeitorDeDados dados;
    EstadoDaConta conta;
    DesenhoPreparado preparo;
};

void DefineFaixaDeMarcas(Interpretador &in, FaixaDeMarcas faixa);
FaixaDeMarcas Faixa(const Interpretador &in);
// Whether the back side of the format loaded last is printed inverted (a
// VERSO line without NORMAL); a back side made through the editing
// interface, without a VERSO line, is printed the normal way.
bool VersoInvertido(const Interpretador &in);

// Loads the format file and opens the page file (`dados` may be empty: then a
// DADOS line names it). With `descritor_dados` the page file is read through
// a copy of that descriptor, from the start (a page file already unlinked),
// and `dados` is only its name. The format's paper, orientation and duplex
// go into `ajustes` (the page settings of the writer that will draw it).
// 0 loaded; -1 failed with the message in `msg`.
int InicializaInterp(Interpretador &in, AjustesPagina &ajustes, const char *formato,
                     const char *dados, std::string &msg, int descritor_dados = -1);
void FinalizaInterp(Interpretador &in);

// --utf8: format files loaded from now on are read as UTF-8 and decoded into
// ISO-8859-1 (a byte order mark at the start dropped). What the decoding met,
// each file counted once however often it is loaded.
void LeFormatoEmUtf8(Interpretador &in, bool utf8);
utf2iso_conta ContaUtf8DosFormatos(const Interpretador &in);

// The error number of the first failed read of the page file since it was
// opened, 0 if none. A failed read ends the page file for the reader, as its
// end would.
int ErroNaLeituraDosDados(const Interpretador &in);

int PrimeiraPagina(Interpretador &in);
// The value of the variable `nome` captured on the current page, looked up
// as the page's objects look it up (empty when none was captured).
std::string ValorDaVariavel(Interpretador &in, std::string_view nome);
int ProximaPagina(Interpretador &in);
int RepetePagina(Interpretador &in);
// Where the current page begins in the page file.
long InicioDaPagina(const Interpretador &in);

// Draws one object list of the current page with `esc`.
void InterpretaFixFrente(Interpretador &in, Escritor &esc);
void InterpretaFixVerso(Interpretador &in, Escritor &esc);
void InterpretaVarFrente(Interpretador &in, Escritor &esc);
void InterpretaVarVerso(Interpretador &in, Escritor &esc);
void InterpretaFixContinuacao(Interpretador &in, Escritor &esc);
void InterpretaVarContinuacao(Interpretador &in, Escritor &esc);
void InterpretaFixFinal(Interpretador &in, Escritor &esc);
void InterpretaVarFinal(Interpretador &in, Escritor &esc);

// A bill: one page of the page file, drawn on its first side and, when the
// lines of its table (the first TABELA of the front's objects) outnumber the
// rows there, on as many continuation sides as they need, each with the
// CONTINUACAO block's objects and table; the FINAL block's objects go on its
// last side. A format without TABELA has bills of one side.
//
// The page loop calls IniciaConta before it draws the page, then for each
// side: its lists (the front's on side 1, the continuation block's after);
// UltimoLadoDaConta, to know whether the FINAL block goes on this side; and
// ProximoLadoDaConta before the next side.
void IniciaConta(Interpretador &in);
bool UltimoLadoDaConta(Interpretador &in);
void ProximoLadoDaConta(Interpretador &in);
// The side being drawn (1 for the first) and the bill's sides, the values of
// the variables PAGINA and PAGINAS. The count is known once IniciaConta has
// run when the format shows PAGINAS; otherwise it is 0 until the last side.
int LadoDaConta(const Interpretador &in);
int LadosDaConta(const Interpretador &in);
// Lines of the bill's table that had no place: its rows were used up and the
// format has no continuation block (or one without TABELA) to take the rest.
long LinhasSemLugar(const Interpretador &in);

// Whether a list holds objects (the page loop asks before drawing it).
bool TemObjsff(const Interpretador &in);
bool TemObjsfv(const Interpretador &in);
bool TemObjsvf(const Interpretador &in);
bool TemObjsvv(const Interpretador &in);
bool TemContinuacao(const Interpretador &in);
bool TemFinal(const Interpretador &in);

// The editing interface over a loaded format: append a fixed object line to
// a side, replace the line appended last, save the four lists as a format
// file. No program of this tree calls it: the unit tests do (the drawing
// tests store lines through it that no load would keep), and it is kept for
// a layout editor built on these libraries.
void IncluiObjFixFrente(Interpretador &in, const char *texto);
void IncluiObjFixVerso(Interpretador &in, const char *texto);
void AtualizaNovo(Interpretador &in, const char *texto);
void SalvaObjetos(const Interpretador &in, const char *caminho);
