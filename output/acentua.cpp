#include "output/acentua.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

// The accent marks and the letters each one combines with; `codigos[i]` is
// the ISO-8859-1 letter for `letras[i]`. These 26 combinations are the whole
// table: any other letter after a mark comes out bare.
struct Acento {
    char marca;
    const char *letras;
    const char *codigos;
};

constexpr Acento kAcentos[] = {
    {'\'', "AEIOUaeiou", "\xC1\xC9\xCD\xD3\xDA\xE1\xE9\xED\xF3\xFA"},  // acute
    {'`', "Aa", "\xC0\xE0"},                                           // grave
    {'^', "AEOaeo", "\xC2\xCA\xD4\xE2\xEA\xF4"},                       // circumflex
    {'~', "AOao", "\xC3\xD5\xE3\xF5"},                                 // tilde
    {',', "Cc", "\xC7\xE7"},                                           // cedilla
    {'-', "ao", "\xAA\xBA"},                                           // ordinal indicators
};

// What a mark and a letter give, looked up rather than searched: for each
// byte, whether it is a mark, and for each mark and letter the letter that
// comes out (the letter itself where the table has no combination).
struct Tabelas {
    std::array<signed char, 256> marca{};  // index into kAcentos, or -1
    std::array<std::array<char, 256>, std::size(kAcentos)> combinado{};
};

constexpr Tabelas kTabelas = [] {
    Tabelas t;
    for (auto &m : t.marca)
        m = -1;
    for (size_t a = 0; a < std::size(kAcentos); ++a) {
        t.marca[static_cast<unsigned char>(kAcentos[a].marca)] = static_cast<signed char>(a);
        for (size_t c = 0; c < 256; ++c)
            t.combinado[a][c] = static_cast<char>(c);
        for (size_t i = 0; kAcentos[a].letras[i] != '\0'; ++i)
            t.combinado[a][static_cast<unsigned char>(kAcentos[a].letras[i])] =
                kAcentos[a].codigos[i];
    }
    return t;
}();

// The accent step; with kVetor the runs between backslashes are copied
// sixteen bytes at a time (SSE2), else byte by byte: the portable form,
// built everywhere and the reference the vector form is tested against.
template <bool kVetor>
int Acentua(std::string &texto, Buffer &rascunho) {
    // Every escape shrinks to one character or none. What comes before the
    // first backslash stays where it is; the rest is written to the caller's
    // scratch buffer, the runs between backslashes sixteen bytes at a time,
    // and copied back. A text without escapes is not touched at all.
    const size_t n = texto.size();
    const char *const p = texto.data();
    const char *barra = static_cast<const char *>(std::memchr(p, '\\', n));
    if (barra == nullptr) return 0;
    const size_t inicio = static_cast<size_t>(barra - p);

    EsvaziaBuffer(rascunho);
    char *const saida = ReservaBuffer(rascunho, n + 16);
    char *d = saida;
    size_t lido = inicio;
    while (lido < n) {
        if (p[lido] == '\\') {
            if (lido + 1 >= n) break;  // trailing backslash: dropped
            const unsigned char seguinte = static_cast<unsigned char>(p[lido + 1]);
            const int marca = kTabelas.marca[seguinte];
            if (marca < 0) {
                // Not a mark: the backslash only quotes the next character,
                // so a doubled backslash gives one that starts no escape.
                *d++ = static_cast<char>(seguinte);
                lido += 2;
                continue;
            }
            if (lido + 2 >= n) break;  // backslash and mark at the end: dropped
            *d++ = kTabelas.combinado[marca][static_cast<unsigned char>(p[lido + 2])];
            lido += 3;
            continue;
        }
#ifdef __SSE2__
        if (kVetor && lido + 16 <= n) {
            // The whole block is stored (the buffer has 16 bytes to spare);
            // the output moves on by the bytes before the next backslash.
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + lido));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d), v);
            const int mascara = _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
            const size_t k = mascara != 0 ? static_cast<size_t>(__builtin_ctz(mascara)) : 16;
            d += k;
            lido += k;
            continue;
        }
#endif
        *d++ = p[lido++];
    }
    const size_t escrito = static_cast<size_t>(d - saida);
    std::memcpy(texto.data() + inicio, saida, escrito);
    texto.resize(inicio + escrito);
    return 0;
}

}  // namespace

int acentua(std::string &texto, Buffer &rascunho) {
#ifdef __SSE2__
    return Acentua<true>(texto, rascunho);
#else
    return Acentua<false>(texto, rascunho);
#endif
}

int AcentuaPortatil(std::string &texto, Buffer &rascunho) {
    return Acentua<false>(texto, rascunho);
}

#ifdef __SSE2__
int AcentuaVetorial(std::string &texto, Buffer &rascunho) {
    return Acentua<true>(texto, rascunho);
}
#endif
