/*
 * Turns a kind token into a symbology and passes the content to that symbology's encoder, giving
 * -1 when there is none.
 */
#include "output/codbar.h"

#include <folimar/bar.h>

#include <cctype>
#include <cstring>

namespace {

// Only `tipo` is upper-cased, so `nome` must be given in capitals: "c39" matches "C39", never the
// reverse.
bool Igual(std::string_view tipo, std::string_view nome) {
    if (tipo.size() != nome.size()) return false;
    for (size_t i = 0; i < tipo.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(tipo[i])) != nome[i]) return false;
    return true;
}

}  // namespace

Simbologia SimbologiaDe(std::string_view tipo) {
    if (Igual(tipo, "I25")) return Simbologia::I25;
    if (Igual(tipo, "C128") || Igual(tipo, "128C")) return Simbologia::Code128C;
    if (Igual(tipo, "C39") || Igual(tipo, "39")) return Simbologia::Code39;
    return Simbologia::Nenhuma;
}

int PadraoDe(Simbologia s, const char *conteudo, unsigned char *padrao) {
    switch (s) {
        case Simbologia::I25:
            // Only the length is tested here: "12a4" has four characters, so it still reaches the
            // encoder.
            return std::strlen(conteudo) % 2 != 0 ? -1 : i25(conteudo, padrao);
        case Simbologia::Code128C:
            return code128c(conteudo, padrao);
        case Simbologia::Code39:
            return code39(conteudo, padrao);
        case Simbologia::Nenhuma:
            break;
    }
    return -1;
}
