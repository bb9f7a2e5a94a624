#include "output/ret.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "output/saida.h"
#include "page/pagina.h"

namespace {

constexpr long long kRaio = 30;  // corner radius: a tenth of an inch in dots

// Frame sizes go to the printer in decipoints. Dividing first and keeping a
// 64-bit significand is what the printer's own arithmetic expects: 195 dots
// must give 467 and 105 dots 252.
long long Decipontos(long long pontos) {
    return static_cast<long long>(pontos / static_cast<long double>(kDotsPorPolegada) * 720);
}

// '0' rounds a corner; anything else, the end of a short text included, is square.
bool Arredondado(std::string_view cantos, size_t i) {
    return i < cantos.size() && cantos[i] == '0';
}

// Appends `formato` with its "%lld" conversions replaced by a, then b. That
// is the only conversion these sequences hold, and a rectangle writes about
// twenty of them: not worth a printf each.
void Anexa(std::string &s, const char *formato, long long a, long long b) {
    const long long valores[2] = {a, b};
    const char *p = formato;
    for (long long valor : valores) {
        const char *conversao = std::strstr(p, "%lld");
        if (conversao == nullptr) break;
        s.append(p, static_cast<size_t>(conversao - p));
        char numero[24];
        const char *fim = std::to_chars(numero, numero + sizeof numero, valor).ptr;
        s.append(numero, static_cast<size_t>(fim - numero));
        p = conversao + 4;
    }
    s.append(p);
}

}  // namespace

void retanga(Saida &saida, int x, int y, int largura, int altura, std::string_view cantos,
             int espessura) {
    // Coordinates are computed in 64 bits so no combination of ints overflows.
    const long long t = espessura;
    const long long w = largura;
    const long long h = altura;
    std::string s;
    s.reserve(256);

    Anexa(s, "\x1b*c%lldx%lldY", Decipontos(w), Decipontos(h));
    Anexa(s, "\x1b*p%lldX\x1b*p%lldY", x, y);
    s += "\x1b*c0T\x1b%1BIN;SP1;";
    Anexa(s, "SC0,%lld,%lld,0;", w, h);
    char pena[64];  // an int times 0.2 with six decimals needs at most 20
    std::snprintf(pena, sizeof pena, "PW%f;", static_cast<double>(espessura) * 0.2);
    s += pena;
    Anexa(s, "PU%lld,%lld;", t, t + kRaio);

    // Clockwise from the start point on the left edge; every arc but the
    // first starts with the pen moved to the end of the edge just drawn.
    if (Arredondado(cantos, 0)) {
        s += "PD;";
        Anexa(s, "AA%lld,%lld,90;", t + kRaio, t + kRaio);
    } else {
        Anexa(s, "PD%lld,%lld;", t, t);
    }
    Anexa(s, "PD%lld,%lld;", w - t - kRaio, t);

    if (Arredondado(cantos, 1)) {
        Anexa(s, "PA%lld,%lld;PD;", w - t - kRaio, t);
        Anexa(s, "AA%lld,%lld,90;", w - t - kRaio, t + kRaio);
    } else {
        Anexa(s, "PD%lld,%lld;", w - t, t);
    }
    Anexa(s, "PD%lld,%lld;", w - t, h - t - kRaio);

    if (Arredondado(cantos, 2)) {
        Anexa(s, "PA%lld,%lld;PD;", w - t, h - t - kRaio);
        Anexa(s, "AA%lld,%lld,90;", w - t - kRaio, h - t - kRaio);
    } else {
        Anexa(s, "PD%lld,%lld;", w - t, h - t);
    }
    Anexa(s, "PD%lld,%lld;", t + kRaio, h - t);

    if (Arredondado(cantos, 3)) {
        Anexa(s, "PA%lld,%lld;PD;", t + kRaio, h - t);
        Anexa(s, "AA%lld,%lld,90;", t + kRaio, h - t - kRaio);
    } else {
        Anexa(s, "PD%lld,%lld;", t, h - t);
    }
    Anexa(s, "PD%lld,%lld;", t, t + kRaio);
    s += "\x1b%1A";

    EscreveSaida(saida, s);
}
