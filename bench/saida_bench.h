// What the micro-benchmarks share: while a benchmark runs, the document stream
// and the trace lines go to /dev/null, as they do under bench/run.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "driver/diag.h"
#include "output/saida.h"

namespace bench {

// While one lives, the trace lines go to /dev/null, fully buffered as the
// program writes them, and `saida` is a document stream onto /dev/null.
struct SaidasSilenciadas {
    SaidasSilenciadas() {
        std::fflush(stderr);
        ::dup2(nulo, STDERR_FILENO);
        std::setvbuf(stderr, buffer_erro, _IOFBF, sizeof buffer_erro);
        InstalaDiag(ModoDiag::Trace);
    }
    ~SaidasSilenciadas() {
        DescarregaSaida(saida);
        std::fflush(stderr);
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        ::dup2(erro_salvo, STDERR_FILENO);
        ::close(erro_salvo);
        ::close(nulo);
    }
    SaidasSilenciadas(const SaidasSilenciadas &) = delete;
    SaidasSilenciadas &operator=(const SaidasSilenciadas &) = delete;

    int nulo = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    int erro_salvo = ::dup(STDERR_FILENO);
    char buffer_erro[1 << 16];
    Saida saida{nulo};
};

}  // namespace bench
