// Signals. A run stopped by a signal writes one message line and ends with
// status 128 + the signal number. Its temporary files never outlive it,
// whatever the signal: they are unlinked as soon as they are made.
#pragma once

// Sets the handler for the signals whose default ends the process, and
// ignores SIGPIPE and SIGXFSZ, so that a reader that went away or the file
// size limit makes the next write fail and the run reports it. A signal that
// was ignored when the program started (nohup, a background job of a script)
// stays ignored.
void InstalaSinais();
