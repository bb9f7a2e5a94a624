#include "driver/diag.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#ifdef FOLIMAR_LOG_DBG

namespace {
std::FILE *dbg = nullptr;
}

void Trace(const char *, ...) {}
void TraceValor(std::string_view, std::string_view) {}
void SilenciaTrace(bool) {}

void LogDbg(const char *formato, ...)
{
    if (dbg == nullptr) return;
    va_list ap;
    va_start(ap, formato);
    std::vfprintf(dbg, formato, ap);
    va_end(ap);
}

namespace {

// The log is made in whatever folder the run starts in, which may be shared:
// a symbolic link planted there under the log's name would have the run
// overwrite the file it points to, and a FIFO would stop the run until a
// reader came. Only a regular file of that name is written; anything else
// leaves the run without a log. Opened without O_TRUNC, and without waiting
// for a FIFO's reader, so nothing is emptied before it has been looked at.
std::FILE *CriaLog()
{
    int fd = ::open("tovenix.dbg", O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    std::FILE *f = nullptr;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) == 0 &&
        ::fcntl(fd, F_SETFL, 0) == 0)
        f = ::fdopen(fd, "w");
    if (f == nullptr) ::close(fd);
    return f;
}

}  // namespace

void AbreLogDbg()
{
    if (dbg != nullptr) std::fclose(dbg);
    dbg = CriaLog();
    if (dbg != nullptr) std::setvbuf(dbg, nullptr, _IONBF, 0);
}

void FechaLogDbg()
{
    if (dbg != nullptr) std::fclose(dbg);
    dbg = nullptr;
}

#else

namespace {
bool silencio = false;
}

void SilenciaTrace(bool s)
{
    silencio = s;
}

void Trace(const char *formato, ...)
{
    if (silencio) return;
    // Most trace lines are fixed words: nothing to interpret.
    if (std::strchr(formato, '%') == nullptr) {
        std::fputs(formato, stderr);
        return;
    }
    va_list ap;
    va_start(ap, formato);
    std::vfprintf(stderr, formato, ap);
    va_end(ap);
}

void TraceValor(std::string_view nome, std::string_view valor)
{
    if (silencio) return;
    // One write of the whole line, as the formatted Trace does; a value is a
    // data line or a format token, so the line nearly always fits here.
    char local[600];
    const size_t n = nome.size() + valor.size() + 4;
    if (n > sizeof local) {
        Trace("%.*s [%.*s]\n", static_cast<int>(nome.size()), nome.data(),
              static_cast<int>(valor.size()), valor.data());
        return;
    }
    std::memcpy(local, nome.data(), nome.size());
    std::memcpy(local + nome.size(), " [", 2);
    if (!valor.empty()) std::memcpy(local + nome.size() + 2, valor.data(), valor.size());
    std::memcpy(local + n - 2, "]\n", 2);
    fwrite_unlocked(local, 1, n, stderr);
}

void LogDbg(const char *, ...) {}
void AbreLogDbg() {}
void FechaLogDbg() {}

#endif
