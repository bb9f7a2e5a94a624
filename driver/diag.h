// Diagnostics. The trace build (folimar) writes progress lines to standard
// error; the debug-log build (folimar-dbg) writes a small log file instead.
// This file's implementation is compiled once per build with or without
// FOLIMAR_LOG_DBG; every other module is the same in both programs.
#pragma once

#include <string_view>

// A trace line on standard error (trace build only).
void Trace(const char *formato, ...) __attribute__((format(printf, 1, 2)));
// The trace line "nome [valor]\n", as Trace("nome [%s]\n", valor) writes it
// but without a format to interpret: the drawing operations write one for
// nearly every object.
void TraceValor(std::string_view nome, std::string_view valor);
// --quiet: no trace lines from now on (false: trace lines again). Messages
// are not trace lines and are always written.
void SilenciaTrace(bool silencio);
// A line of the log file, when it is open (debug-log build only).
void LogDbg(const char *formato, ...) __attribute__((format(printf, 1, 2)));
// Debug-log build: creates "tovenix.dbg" in the working directory, unbuffered.
// A log that cannot be created is simply not written.
void AbreLogDbg();
void FechaLogDbg();
