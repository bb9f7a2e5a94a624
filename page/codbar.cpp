#include "page/codbar.h"

#include <folimar/bar.h>

#include <cctype>
#include <cstring>

namespace {

// The names each kind is known by, as format authors write them.
constexpr struct {
    std::string_view nome;
    Simbologia simbologia;
} kTipos[] = {
    {"I25", Simbologia::I25},          {"25", Simbologia::I25},
    {"ITF", Simbologia::I25},          {"2OF5", Simbologia::I25},
    {"I2OF5", Simbologia::I25},        {"C128", Simbologia::Code128C},
    {"128", Simbologia::Code128C},     {"128C", Simbologia::Code128C},
    {"CODE128", Simbologia::Code128C}, {"C39", Simbologia::Code39},
    {"39", Simbologia::Code39},        {"CODE39", Simbologia::Code39},
};

bool Igual(std::string_view tipo, std::string_view nome) {
    if (tipo.size() != nome.size()) return false;
    for (size_t i = 0; i < tipo.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(tipo[i])) != nome[i]) return false;
    return true;
}

}  // namespace

Simbologia SimbologiaDe(std::string_view tipo) {
    for (const auto &t : kTipos)
        if (Igual(tipo, t.nome)) return t.simbologia;
    return Simbologia::Nenhuma;
}

std::string NomesDeTipo() {
    std::string r;
    for (const auto &t : kTipos) {
        if (!r.empty()) r += ", ";
        r += t.nome;
    }
    return r;
}

PartesCodBar PartesDe(Simbologia s) {
    switch (s) {
        case Simbologia::I25:
            return {4, 18, 5};  // "1010", a pair of digits, "11101"
        case Simbologia::Code128C:
            return {11, 11, 13};  // start C, a pair of digits or the check, the stop
        case Simbologia::Code39:
            return {0, 14, 0};  // a character and its gap, "*" at both ends
        case Simbologia::Nenhuma:
            break;
    }
    return {0, 0, 0};
}

int PadraoDe(Simbologia s, const char *conteudo, unsigned char *padrao) {
    switch (s) {
        case Simbologia::I25:
            return std::strlen(conteudo) % 2 != 0 ? -1 : i25(conteudo, padrao);
        case Simbologia::Code128C:
            return code128c(conteudo, padrao);
        case Simbologia::Code39:
            return std::strchr(conteudo, '*') != nullptr ? -1 : code39(conteudo, padrao);
        case Simbologia::Nenhuma:
            break;
    }
    return -1;
}
