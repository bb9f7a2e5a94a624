// The printer-language interpreter over any bytes, in pieces of a size the
// last byte chooses: it takes no byte past the end of the run, never more
// than it was given, and draws the same in pieces as in one go; data or a
// label that run into a declaration stop it at the same byte either way.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/comum.h"
#include "render/desenho/avisos.h"
#include "render/desenho/pcl.h"

namespace {

struct Resultado {
    size_t tomados = 0;
    bool invadido = false;
    std::vector<size_t> elementos;  // per element: index of its kind, text length or segments
};

Resultado Interpreta(std::string_view bytes, size_t pedaco) {
    Pcl p;
    std::vector<Elemento> saida;
    Resultado r;
    for (size_t i = 0; i < bytes.size(); i += pedaco) {
        const std::string_view v = bytes.substr(i, pedaco);
        const size_t n = InterpretaPcl(p, v, saida);
        if (n > v.size()) std::abort();
        r.tomados += n;
        if (!p.invasao.empty()) {
            r.invadido = true;
            break;
        }
        if (n < v.size()) {
            // The run ends only where the description resumes.
            if (v[n] != '<' && v[n] != '\n') std::abort();
            break;
        }
    }
    TerminaPcl(p, saida);
    for (const Elemento &e : saida) {
        if (const auto *t = std::get_if<Texto>(&e))
            r.elementos.push_back(t->texto.size() * 2);
        else if (const auto *c = std::get_if<Caminho>(&e))
            r.elementos.push_back(c->segmentos.size() * 2 + 1);
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    SilenciaAvisos(true);
    Controle controle(dados, tamanho);
    const size_t pedaco = 1 + controle.Byte(64);
    const std::string_view bytes = controle.Resto();
    const Resultado inteiro = Interpreta(bytes, bytes.size() + 1);
    const Resultado pedacos = Interpreta(bytes, pedaco);
    if (inteiro.tomados != pedacos.tomados || inteiro.invadido != pedacos.invadido ||
        inteiro.elementos != pedacos.elementos)
        std::abort();
    ReiniciaAvisos();
    return 0;
}
