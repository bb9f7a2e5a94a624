// The progress of a run on standard error. With the input's size known (a
// file), the share of its bytes read and the time left: on a terminal one
// line drawn again as the share grows, elsewhere (a log) one line for every
// tenth of the input, so that a log shows the run's pace. Without a size,
// on a terminal only, the pages and their rate once the run has lasted a
// while.
#ifndef FOLIMAR_RENDER_PROGRESSO_H
#define FOLIMAR_RENDER_PROGRESSO_H

#include <chrono>
#include <string>

using Relogio = std::chrono::steady_clock;

struct Progresso {
    bool terminal = false;
    long long total = 0;  // bytes of the input; 0: not known
    Relogio::time_point inicio, ultimo;
    int mostrado = -1;     // the percent last drawn, or the tenth last written
    bool escrito = false;  // a terminal line is on the screen
};

void IniciaProgresso(Progresso &p, bool terminal, long long total, Relogio::time_point agora);

// What to write once a side is drawn, `lidos` bytes of the input read and
// `paginas` sides drawn: empty when nothing.
std::string AvancaProgresso(Progresso &p, long long lidos, long paginas, Relogio::time_point agora);

// What to write at the end of the run: a terminal's line is wiped, the
// summary line comes instead.
std::string FimProgresso(Progresso &p);

#endif
