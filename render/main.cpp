#include <new>

#include "base/descritores.h"
#include "base/memoria.h"
#include "base/sinais.h"
#include "render/folimar_pdf.h"

int main(int argc, char **argv) {
    // A signal ends the run with one message line and status 128 + the
    // signal, as it ends the converter's; the PDF has no name until it is
    // complete, so nothing is left behind. SIGPIPE is ignored: a reader that
    // goes away makes the next write fail, and the run reports it.
    ReservaDescritoresPadrao();
    InstalaSinais();
    std::set_new_handler(SemMemoria);
    // What a C library reports as no memory is thrown by hand, past the
    // new handler.
    try {
        return ExecutaFolimarPdf(argc, argv);
    } catch (const std::bad_alloc &) {
        SemMemoria();
    }
}
