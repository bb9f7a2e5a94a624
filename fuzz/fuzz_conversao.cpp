// The whole conversion on one input cut in two: the spool, then the line
// "--formato--", then the format file (no such line: an empty format). The
// last byte picks the form of the command line. The program runs in-process,
// in the debug-log build, in the private folder, with its output going to the
// sink; it must end with 0 or 255 and leave no page file behind.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "driver/folimar.h"
#include "fuzz/comum.h"
#include "interp/int.h"

namespace {

// Page files are "folimar" and six characters; the run must have removed its own.
bool SobrouPagina() {
    DIR *d = ::opendir(DiretorioPrivado().c_str());
    if (d == nullptr) std::abort();
    bool sobrou = false;
    while (const dirent *e = ::readdir(d))
        if (std::strncmp(e->d_name, "folimar", 7) == 0) sobrou = true;
    ::closedir(d);
    return sobrou;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    Controle controle(dados, tamanho);
    const unsigned forma = controle.Byte(5);
    std::string_view resto = controle.Resto();
    const auto [spool, formato] = SeparaSpoolEFormato(resto);
    std::string arq_spool = GravaArquivo("spool.txt", spool);
    std::string arq_formato = GravaArquivo("formato.fmt", formato);
    std::string arq_saida = DiretorioPrivado() + "/saida.xml";

    std::vector<std::string> args = {"folimar", arq_spool, arq_formato};
    switch (forma) {
        case 1:  // skip the first line of every job
            args.push_back("1");
            break;
        case 2:  // output file
            args.push_back(arq_saida);
            break;
        case 3:  // four format files chosen per job
            args.insert(args.end(), 3, arq_formato);
            break;
        case 4:  // two ignored arguments
            args.push_back("x");
            args.push_back("y");
            break;
        default:
            break;
    }
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The log file of the debug-log build is created in the working folder;
    // the engine's own paths may be relative to the one it was started in.
    static const int inicial = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (inicial < 0 || ::chdir(DiretorioPrivado().c_str()) != 0) std::abort();
    // The run writes its documents on standard output: the sink meanwhile.
    static const int saida_do_motor = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saida_do_motor < 0 || ::dup2(Sumidouro(), STDOUT_FILENO) < 0) std::abort();
    int status = ExecutaFolimar(static_cast<int>(args.size()), argv.data());
    if (::dup2(saida_do_motor, STDOUT_FILENO) < 0) std::abort();
    if (::fchdir(inicial) != 0) std::abort();
    if (status != 0 && status != 255) std::abort();
    if (SobrouPagina()) std::abort();
    ::unlink(arq_saida.c_str());  // created anew by the next run: see GravaArquivo
    return 0;
}
