/*
 * Holds the paper table, with sizes in points, and looks it up by name or by value.
 */
#include "page/pagina.h"

#include <cstddef>
#include <iterator>

namespace {

// DadosDoPapel picks by position, so letter must stay first and A4 second.
constexpr DefPapel kPapeis[] = {
    {Papel::Carta, "CARTA", 8.5 * kPontosPorPolegada, 11 * kPontosPorPolegada},
    {Papel::A4, "A4", 210 / 25.4 * kPontosPorPolegada, 297 / 25.4 * kPontosPorPolegada},
};

}  // namespace

const DefPapel *AchaPapel(std::string_view nome) {
    for (const DefPapel &p : kPapeis)
        if (p.nome == nome) return &p;
    return nullptr;
}

const DefPapel &DadosDoPapel(Papel papel) {
    return papel == Papel::A4 ? kPapeis[1] : kPapeis[0];
}
