#include <cstdio>
#include <new>

#include "base/memoria.h"
#include "base/sinais.h"
#include "driver/diag.h"
#include "driver/folimar.h"

namespace {

// The trace build writes a line to standard error for nearly every object it
// draws; unbuffered, that is a system call per line. A full buffer keeps the
// lines in order, and every way out of the program flushes it: the return
// from main and exit() flush stdio, and the document stream flushes standard
// error before each of its own writes, so no document byte reaches the
// output ahead of a trace line written before it.
char buffer_erro[1 << 16];

}  // namespace

int main(int argc, char **argv) {
    std::setvbuf(stderr, buffer_erro, _IOFBF, sizeof buffer_erro);
    // A reader that goes away (`folimar ... | head`) or the file size limit
    // makes the next write fail instead of killing the process, so the run
    // ends through its usual exit: a message and status 255.
    InstalaSinais();
    // Memory runs out only on a machine already in trouble; the run ends as
    // every other allocation failure ends it, through exit, so the output
    // written so far is flushed and the page file removed.
    std::set_new_handler(SemMemoria);
    // The one difference between the two programs: folimar-dbg is this file
    // compiled with FOLIMAR_LOG_DBG.
#ifdef FOLIMAR_LOG_DBG
    InstalaDiag(ModoDiag::Log);
#else
    InstalaDiag(ModoDiag::Trace);
#endif
    return ExecutaFolimar(argc, argv);
}
