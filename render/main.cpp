#include <csignal>
#include <new>

#include "base/memoria.h"
#include "render/folimar_pdf.h"

int main(int argc, char **argv) {
    // A reader that goes away makes the next write fail with EPIPE, and the
    // run ends with its message and status instead of a signal.
    std::signal(SIGPIPE, SIG_IGN);
    std::set_new_handler(SemMemoria);
    return ExecutaFolimarPdf(argc, argv);
}
