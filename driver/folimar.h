// Job control: the command line, the job loop and the page loop.
#pragma once

#include <string>

// Runs one conversion, `argv` as given to main, and returns the exit status:
// 0 when every job is done, 255 after a reported failure. Leaves no page file
// behind, and no open spool or log, so it can run again in the same process.
int ExecutaFolimar(int argc, char **argv);

// Draws the fixed objects of one side of the current page: 'f' the front,
// 'v' the back, 0 both (front first).
void DefineMacros(std::string &msg, char lado);
