// Job control: the command line, the job loop and the page loop. A run's
// state is the run's own (a structure ExecutaFolimar makes and every step
// takes): the command line, the output stream and the page writer (its page
// settings, which every job's load sets, among them), the page file of the
// job at hand (so that every exit closes it), whether the output was
// redirected to a file, and the warnings --strict and --utf8 say; the module
// keeps nothing between runs but which stream an exit on the spot writes
// out. It sets the job's mark range for the loader and starts every side and
// group of objects through the writer's functions.
#pragma once

#include <string>

// Runs one conversion, `argv` as given to main, and returns the exit status:
// 0 when every job is done, 255 after a reported failure. Leaves no page file
// behind, and no open spool or log, so it can run again in the same process.
// The documents go to standard output, or the file the command line names.
int ExecutaFolimar(int argc, char **argv);
