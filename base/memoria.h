// The out-of-memory exit: what every module does when an allocation fails.
// Running out of memory is nothing a run could recover from, so the process
// stops in an orderly way: the message "Memoria insuficiente" on standard
// error and exit status 255, through exit(), so that what a program
// registered with atexit (the converter flushes its output and deletes its
// page file there) still runs.
#pragma once

[[noreturn]] void SemMemoria();
