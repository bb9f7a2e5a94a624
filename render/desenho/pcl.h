// The printer-language interpreter: PCL 5 sequences, the text between them
// and HP-GL/2 plots, turned into texts and stroked paths of a page side.
//
// It takes the bytes of a printer-language run in pieces of any size and
// keeps its state between them, so the stream can be read in blocks. A run
// ends where the page description resumes: at a '<' or a newline met where
// text could stand (never inside a sequence or its data). Sequences the
// converter writes are interpreted; any other escape sequence and HP-GL/2
// command is skipped by its syntax and counted as a warning of its kind.
#ifndef FOLIMAR_RENDER_PCL_H
#define FOLIMAR_RENDER_PCL_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "render/desenho/lado.h"

struct Pcl {
    // Lexical state.
    enum class Estado {
        Texto,
        Esc,
        Parametrizado,
        Valor,
        Dados,
        Hpgl,
        Hpgl2,
        HpglParametros,
        HpglRotulo,
        HpglTerminador,
    } estado = Estado::Texto;
    bool hpgl = false;             // HP-GL/2 mode; else PCL mode
    char escape = 0;               // the parameterized character of the sequence at hand
    char grupo = 0;                // its group character, 0 for none
    std::string valor;             // its value field
    long long dados = 0;           // data bytes of a sequence still to skip
    bool dados_combinado = false;  // the sequence goes on after its data
    char mnemonico[2] = {0, 0};
    std::string parametros;            // of the HP-GL/2 command at hand
    char terminador = 3;               // of HP-GL/2 labels
    bool parametros_cortados = false;  // the command's parameters ran past the bound
    std::string nome_dados;            // of the sequence whose data are skipped
    size_t casado_decl = 0;            // of "<?xml" matched in data or a label
    // Set when data or a label ran into the next document's declaration:
    // what happened; the run ends there and the stream cannot be read on.
    std::string invasao;

    // Cursor in dots of 1/300 in from the side's top-left corner.
    double cx = 0, cy = 0;
    bool segue = false;  // the next text continues the previous one
    double avanco = 0;   // ... this many dots past its end (relative moves)
    std::string texto;   // text waiting for the next sequence
    double tx = 0, ty = 0;
    bool tsegue = false;
    double tavanco = 0;

    // Font selection.
    int tipo = 0;         // typeface number, 0 none selected
    int espacamento = 0;  // 0 fixed, 1 proportional
    double passo = 10;    // characters per inch
    double altura = 12;   // points
    int peso = 0;
    int estilo = 0;

    // Picture frame: size in decipoints, anchor in dots.
    double quadro_l = 6120, quadro_a = 7920;
    double ancora_x = 0, ancora_y = 0;

    // HP-GL/2 plot state, positions in user units.
    bool escala = false;
    double sx1 = 0, sx2 = 0, sy1 = 0, sy2 = 0;
    double px = 0, py = 0;
    bool caneta_abaixada = false;
    bool relativo = false;
    int caneta = 1;
    double espessura_mm = 0.35;
    Caminho caminho;
};

// Feeds bytes of a run. Data counted by a sequence and HP-GL/2 labels are
// skipped whatever they hold, but not past a "<?xml": one that runs into
// the next document sets `invasao` and stops there. Texts and paths are appended to `saida` as they
// become complete. Returns the number of bytes taken; fewer than given means
// the run ended there, and the byte at that place belongs to the page
// description.
size_t InterpretaPcl(Pcl &p, std::string_view bytes, std::vector<Elemento> &saida);

// The run ended (at a '<', a newline, or the end of the stream): pending
// text and paths are appended, and an unfinished sequence or plot is
// abandoned (with a warning).
void TerminaPcl(Pcl &p, std::vector<Elemento> &saida);

// Back to the state of a freshly started printer (a new document).
void ReiniciaPcl(Pcl &p);

#endif
