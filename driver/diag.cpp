#include "driver/diag.h"

#include <cstdarg>
#include <cstdio>

#ifdef FOLIMAR_LOG_DBG

namespace {
std::FILE *dbg = nullptr;
}

void Trace(const char *, ...) {}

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

bool LogDbgAtivo() { return true; }

#else

void Trace(const char *formato, ...)
{
    va_list ap;
    va_start(ap, formato);
    std::vfprintf(stderr, formato, ap);
    va_end(ap);
}

void LogDbg(const char *, ...) {}
void AbreLogDbg() {}
void FechaLogDbg() {}
bool LogDbgAtivo() { return false; }

#endif
