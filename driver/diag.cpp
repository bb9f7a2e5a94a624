#include "driver/diag.h"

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

void AbreLogDbg()
{
    if (dbg != nullptr) std::fclose(dbg);
    dbg = std::fopen("tovenix.dbg", "w");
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
