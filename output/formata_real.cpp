#include "output/formata_real.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// "00" to "99".
constexpr auto kParesTabela = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
        t[2 * i] = static_cast<char>('0' + i / 10);
        t[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return t;
}();
constexpr const char *kPares = kParesTabela.data();

}  // namespace

size_t EscreveReal(double valor, char *destino) {
    // "%.2f" rounds the exact binary value to hundredths, ties to even. For
    // |valor| below 2^56 that is integer arithmetic on the significand: valor
    // is m * 2^e, so 100 * |valor| is (100 * m) * 2^e, which fits in 64 bits
    // (100 * m < 2^60) and is shifted right by -e with the bits shifted out
    // deciding the rounding. Larger values, infinities and NaN go to snprintf.
    const uint64_t bits = std::bit_cast<uint64_t>(valor);
    const int expoente = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fracao = bits & ((uint64_t{1} << 52) - 1);
    const uint64_t m = expoente == 0 ? fracao : fracao | (uint64_t{1} << 52);
    const int e = expoente == 0 ? -1074 : expoente - 1075;
    if (expoente == 0x7FF || e > 3) {
        // kRealMaximo holds any double in "%.2f" (at most 309 integer digits).
        const int n = std::snprintf(destino, kRealMaximo, "%.2f", valor);
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
    const uint64_t p = m * 100;
    uint64_t centesimos;
    if (e >= 0) {
        centesimos = p << e;
    } else if (-e >= 62) {
        centesimos = 0;  // below half a hundredth: p < 2^60 <= half
    } else {
        const int s = -e;
        centesimos = p >> s;
        const uint64_t resto = p & ((uint64_t{1} << s) - 1);
        const uint64_t metade = uint64_t{1} << (s - 1);
        if (resto > metade || (resto == metade && (centesimos & 1) != 0)) ++centesimos;
    }
    // Written forward, straight into `destino`: the sign of the value (not
    // of the rounded result: -0.001 is "-0.00"), the integer digits, the point
    // and two decimals. Coordinates are mostly below 100 inches: their digits
    // come in pairs from a table.
    char *d = destino;
    if ((bits >> 63) != 0) *d++ = '-';
    uint64_t inteiro = centesimos / 100;
    const unsigned decimais = static_cast<unsigned>(centesimos % 100);
    char *ponto;
    if (inteiro < 10) {
        *d = static_cast<char>('0' + inteiro);
        ponto = d + 1;
    } else if (inteiro < 100) {
        std::memcpy(d, kPares + 2 * inteiro, 2);
        ponto = d + 2;
    } else {
        int digitos = 3;
        for (uint64_t resta = inteiro / 100; resta >= 10; resta /= 10)
            ++digitos;
        ponto = d + digitos;
        for (char *c = ponto; c > d;) {
            *--c = static_cast<char>('0' + inteiro % 10);
            inteiro /= 10;
        }
    }
    ponto[0] = '.';
    std::memcpy(ponto + 1, kPares + 2 * decimais, 2);
    return static_cast<size_t>(ponto + 3 - destino);
}

void FormataReal(double valor, std::string &destino) {
    char numero[kRealMaximo];
    destino.append(numero, EscreveReal(valor, numero));
}
