#include "driver/diag.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "base/diag.h"

namespace {

bool modo_log = false;
std::FILE *dbg = nullptr;

// The last line written to standard error was left without its line end: the
// loader's message names the line and ends there. What comes after it starts
// on a line of its own.
bool linha_aberta = false;

// Standard error is fully buffered (main sets it so), and this module is its
// only writer while a run lasts: no lock is taken.
void EscreveEmErro(std::string_view linha) {
    if (linha.empty()) return;
    if (linha_aberta) fputc_unlocked('\n', stderr);
    fwrite_unlocked(linha.data(), 1, linha.size(), stderr);
    linha_aberta = linha.back() != '\n';
}

void TraceEmErro(std::string_view linha) {
    EscreveEmErro(linha);
}

void LogEmArquivo(std::string_view linha) {
    if (dbg != nullptr) std::fwrite(linha.data(), 1, linha.size(), dbg);
}

void MensagemEmErro(std::string_view linha) {
    EscreveEmErro(linha);
}

// The log is made in whatever folder the run starts in, which may be shared:
// a symbolic link planted there under the log's name would have the run
// overwrite the file it points to, and a FIFO would stop the run until a
// reader came, and a hard link planted there (which O_NOFOLLOW does not see)
// would have it overwrite the file linked to. Only a regular file of that
// name with no other link is written; anything else leaves the run without a
// log. Opened without O_TRUNC, and without waiting
// for a FIFO's reader, so nothing is emptied before it has been looked at.
std::FILE *CriaLog() {
    int fd = ::open("tovenix.dbg", O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    std::FILE *f = nullptr;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
        ::ftruncate(fd, 0) == 0 && ::fcntl(fd, F_SETFL, 0) == 0)
        f = ::fdopen(fd, "w");
    if (f == nullptr) ::close(fd);
    return f;
}

}  // namespace

void InstalaDiag(ModoDiag modo) {
    modo_log = modo == ModoDiag::Log;
    DestinoDiag d;
    if (modo_log)
        d.log = LogEmArquivo;
    else
        d.trace = TraceEmErro;
    d.mensagem = MensagemEmErro;
    DefineDestinoDiag(d);
}

void SilenciaTrace(bool silencio) {
    if (modo_log) return;
    DestinoDiag d = DefineDestinoDiag(DestinoDiag{});
    d.trace = silencio ? nullptr : TraceEmErro;
    DefineDestinoDiag(d);
}

void AbreLogDbg() {
    if (!modo_log) return;
    if (dbg != nullptr) std::fclose(dbg);
    dbg = CriaLog();
    if (dbg != nullptr) std::setvbuf(dbg, nullptr, _IONBF, 0);
}

void FechaLogDbg() {
    if (dbg != nullptr) std::fclose(dbg);
    dbg = nullptr;
}
