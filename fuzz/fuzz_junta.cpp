// The joiner over any file taken for a part: it refuses it with a message
// or writes a whole PDF, never reading past the file. The last byte chooses
// how many times the file is given (1 to 3), whether the parts must be one
// split of one stream, and whether the file gets the seal of its bytes (so
// that what lies behind the seal's check is reached) or stays as it is.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/comum.h"
#include "render/pdf/junta.h"
#include "render/pdf/parte.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    Controle c(dados, tamanho);
    const unsigned escolha = c.Byte(12);
    std::string parte(c.Resto());
    if (escolha < 6) parte += SeloDe(parte);
    const std::string caminho = GravaArquivo("parte.pdf", parte);
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    std::vector<ParteParaJuntar> partes(1 + escolha % 3, ParteParaJuntar{caminho, fd});
    OpcoesJunta o;
    o.info.titulo = "fuzz";
    o.confere_divisao = escolha / 3 % 2 == 1;
    std::string saida;
    ResultadoJunta r;
    std::string erro;
    const bool ok = Junta(
        partes, o,
        [&saida](std::string_view b) {
            saida.append(b);
            return true;
        },
        r, erro);
    ::close(fd);
    if (ok) {
        // A whole PDF, with pages.
        if (r.paginas < 1 || saida.compare(0, 5, "%PDF-") != 0 || saida.size() < 6 ||
            saida.compare(saida.size() - 6, 6, "%%EOF\n") != 0 || !erro.empty())
            std::abort();
    } else if (erro.compare(0, 4, "Erro") != 0) {
        std::abort();
    }
    return 0;
}
