// What the micro-benchmarks share: while a benchmark runs, the document stream
// and the trace lines go to /dev/null, as they do under bench/run.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "driver/diag.h"
#include "output/saida.h"

namespace bench {

inline int nulo = -1;
inline int erro_salvo = -1;
inline char buffer_erro[1 << 16];

inline void SilenciaSaidas() {
    nulo = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    erro_salvo = ::dup(STDERR_FILENO);
    std::fflush(stderr);
    ::dup2(nulo, STDERR_FILENO);
    // Fully buffered, as the program runs it.
    std::setvbuf(stderr, buffer_erro, _IOFBF, sizeof buffer_erro);
    SaidaDescritor(nulo);
    InstalaDiag(ModoDiag::Trace);
}

inline void RestauraSaidas() {
    DescarregaSaida();
    std::fflush(stderr);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    ::dup2(erro_salvo, STDERR_FILENO);
    ::close(erro_salvo);
    SaidaDescritor(STDOUT_FILENO);
    ::close(nulo);
}

}  // namespace bench
