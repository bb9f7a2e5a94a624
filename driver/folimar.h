// Job control: the command line, the job loop and the page loop. The module
// owns the command line of the run, the page file of the job at hand (its
// name, so that every exit deletes it) and whether the output was
// redirected to a file; it sets the job's mark range for the loader and
// starts every side and group of objects through the writer's functions.
#pragma once

#include <string>

// Runs one conversion, `argv` as given to main, and returns the exit status:
// 0 when every job is done, 255 after a reported failure. Leaves no page file
// behind, and no open spool or log, so it can run again in the same process.
int ExecutaFolimar(int argc, char **argv);
