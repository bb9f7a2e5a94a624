// Where the two programs' diagnostics go. folimar writes trace lines to
// standard error; folimar-dbg writes log lines to the file tovenix.dbg
// instead. Both write messages to standard error. main() installs one of the
// two at start; everything else is the same in both programs. The module
// owns the mode and the open log file.
#pragma once

enum class ModoDiag { Trace, Log };

// Installs the destination of `modo` (base/diag.h).
void InstalaDiag(ModoDiag modo);
// --quiet: in trace mode no trace lines from now on (false: trace lines
// again). Messages are not trace lines and are always written.
void SilenciaTrace(bool silencio);
// Log mode: creates "tovenix.dbg" in the working directory, unbuffered; a log
// that cannot be created is simply not written. In trace mode, or before
// InstalaDiag, nothing.
void AbreLogDbg();
void FechaLogDbg();
