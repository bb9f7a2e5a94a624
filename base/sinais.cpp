#include "base/sinais.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace {

// The asynchronous signals whose default action ends the process. The ones a
// fault raises (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS)
// keep their default: they mean a defect, and a core dump says more about it
// than a message would.
constexpr int kTerminam[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,  SIGALRM,
                             SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGXCPU, SIGSTKFLT};

// Only async-signal-safe calls: the message is put together by hand and
// written with write(2); _exit skips the atexit handlers and stdio, whose
// state the signal may have caught halfway. Documents of finished jobs are
// already on the output.
void Termina(int sinal) {
    char msg[48] = "Interrompido pelo sinal ";
    size_t n = std::strlen(msg);
    char digitos[4];
    size_t k = 0;
    for (int s = sinal; k == 0 || s > 0; s /= 10)
        digitos[k++] = static_cast<char>('0' + s % 10);
    while (k > 0)
        msg[n++] = digitos[--k];
    msg[n++] = '\n';
    ssize_t r = ::write(STDERR_FILENO, msg, n);
    (void)r;
    ::_exit(128 + sinal);
}

void Instala(int sinal, void (*acao)(int)) {
    struct sigaction atual;
    if (::sigaction(sinal, nullptr, &atual) != 0 || atual.sa_handler == SIG_IGN) return;
    struct sigaction nova {};
    nova.sa_handler = acao;
    sigfillset(&nova.sa_mask);  // one handler at a time: one message line
    // Interrupted reads and writes start again by themselves.
    nova.sa_flags = SA_RESTART;
    ::sigaction(sinal, &nova, nullptr);
}

}  // namespace

void InstalaSinais() {
    for (int sinal : kTerminam)
        Instala(sinal, Termina);
    for (int sinal = SIGRTMIN; sinal <= SIGRTMAX; ++sinal)
        Instala(sinal, Termina);
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}
