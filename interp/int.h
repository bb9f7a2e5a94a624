// The form interpreter: format loader, page interpreter, data file reader,
// captured variables and the editing interface over the object lists.
//
// The module owns the object lists of both sides, the mark range and the
// back side's kind (set by the job loop and the loader), the loader's
// current mark, the open page file with its position and captured
// variables, and the page interpreter's prepared lines. Its files share
// their state through interp/int_priv.h; the command table is
// interp/comandos.h.
#pragma once

#include <string>
#include <string_view>

#include <folimar/cla.h>
#include <folimar/utf.h>

// The object lists of one page side: the fixed objects, drawn from the
// format alone, and the variable ones, drawn with the page's data.
struct ListasDoLado {
    Lista *fixos = nullptr;
    Lista *variaveis = nullptr;
};
extern ListasDoLado objs_frente;  // the front side
extern ListasDoLado objs_verso;   // the back side (empty: the format has none)

// The blocks of a bill that goes on to continuation sides: the objects of
// every continuation side (CONTINUACAO), those of the last side only (FINAL).
struct ListasDaConta {
    ListasDoLado continuacao;
    ListasDoLado final;
    bool continuacao_com_verso = false;  // CONTINUACAO VERSO: the back side behind each
    bool tabela_na_frente = false;       // the front's variable objects hold a TABELA
};
extern ListasDaConta objs_conta;

// The job's mark range, which the job loop sets before the job's load: only
// the lines of blocks whose mark lies in it are loaded. 0: no bound.
struct FaixaDeMarcas {
    int inicio = 0;
    int fim = 0;
};
void DefineFaixaDeMarcas(FaixaDeMarcas faixa);
FaixaDeMarcas Faixa();
// Whether the back side of the format loaded last is printed inverted (a
// VERSO line without NORMAL); a back side made through the editing
// interface, without a VERSO line, is printed the normal way.
bool VersoInvertido();

// Loads the format file and opens the page file (`dados` may be empty: then a
// DADOS line names it). With `descritor_dados` the page file is read through
// a copy of that descriptor, from the start (a page file already unlinked),
// and `dados` is only its name. 0 loaded; -1 failed with the message in `msg`.
int InicializaInterp(const char *formato, const char *dados, std::string &msg,
                     int descritor_dados = -1);
void FinalizaInterp();

// --utf8: format files loaded from now on are read as UTF-8 and decoded into
// ISO-8859-1 (a byte order mark at the start dropped). What the decoding met,
// each file counted once however often it is loaded.
void LeFormatoEmUtf8(bool utf8);
utf2iso_conta ContaUtf8DosFormatos();

// The error number of the first failed read of the page file since it was
// opened, 0 if none. A failed read ends the page file for the reader, as its
// end would.
int ErroNaLeituraDosDados();

int PrimeiraPagina();
// The value of the variable `nome` captured on the current page, looked up
// as the page's objects look it up (empty when none was captured).
std::string ValorDaVariavel(std::string_view nome);
int ProximaPagina();
int RepetePagina();

// Draws one object list of the current page.
void InterpretaFixFrente();
void InterpretaFixVerso();
void InterpretaVarFrente();
void InterpretaVarVerso();
void InterpretaFixContinuacao();
void InterpretaVarContinuacao();
void InterpretaFixFinal();
void InterpretaVarFinal();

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
void IniciaConta();
bool UltimoLadoDaConta();
void ProximoLadoDaConta();
// The side being drawn (1 for the first) and the bill's sides, the values of
// the variables PAGINA and PAGINAS. The count is known once IniciaConta has
// run when the format shows PAGINAS; otherwise it is 0 until the last side.
int LadoDaConta();
int LadosDaConta();
// Lines of the bill's table that had no place: its rows were used up and the
// format has no continuation block (or one without TABELA) to take the rest.
long LinhasSemLugar();

// Whether a list holds objects (the page loop asks before drawing it).
bool TemObjsff();
bool TemObjsfv();
bool TemObjsvf();
bool TemObjsvv();
bool TemContinuacao();
bool TemFinal();

// The editing interface over a loaded format: append a fixed object line to
// a side, replace the line appended last, save the four lists as a format
// file. No program of this tree calls it: the unit tests do (the drawing
// tests store lines through it that no load would keep), and it is kept for
// a layout editor built on these libraries.
void IncluiObjFixFrente(const char *texto);
void IncluiObjFixVerso(const char *texto);
void AtualizaNovo(const char *texto);
void SalvaObjetos(const char *caminho);

// Back to the process-start state (mark, settings kept across loads); for
// tests and in-process runs.
void ReiniciaInterp();
