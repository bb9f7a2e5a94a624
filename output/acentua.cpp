#include "output/acentua.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <array>
#include <cstddef>
#include <cstring>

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

const Acento *AcentoDe(char marca) {
    for (const Acento &a : kAcentos)
        if (a.marca == marca) return &a;
    return nullptr;
}

char Combina(const Acento &a, char letra) {
    for (size_t i = 0; a.letras[i] != '\0'; ++i)
        if (a.letras[i] == letra) return a.codigos[i];
    return letra;
}

#ifndef __SSE2__
// The five characters that XML escapes.
constexpr auto kReservado = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {'"', '&', '\'', '<', '>'})
        t[c] = true;
    return t;
}();
#endif

#ifdef __SSE2__
// Bit k set when byte k of the 16 at `p` is one of the five, or NUL when asked.
template <bool kNulo>
int Achados(const char *p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    __m128i a = _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                                       _mm_cmpeq_epi8(v, _mm_set1_epi8('&'))),
                                          _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\'')),
                                                       _mm_cmpeq_epi8(v, _mm_set1_epi8('<')))),
                             _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
    if constexpr (kNulo) a = _mm_or_si128(a, _mm_cmpeq_epi8(v, _mm_setzero_si128()));
    return _mm_movemask_epi8(a);
}
#endif

// Index of the first of the five characters (or of a NUL byte, with kNulo) at
// or after `i`, or `n`.
template <bool kNulo>
size_t ProximoReservado(const char *p, size_t i, size_t n) {
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16) {
        const int mascara = Achados<kNulo>(p + i);
        if (mascara != 0) return i + static_cast<size_t>(__builtin_ctz(mascara));
    }
    // Most texts are short (a font, an attribute, a field): the rest is
    // looked at in one step too, from a copy, the bytes past the end masked off.
    if (i < n) {
        char bloco[16] = {};
        std::memcpy(bloco, p + i, n - i);
        const int mascara = Achados<kNulo>(bloco) & ((1 << (n - i)) - 1);
        return mascara != 0 ? i + static_cast<size_t>(__builtin_ctz(mascara)) : n;
    }
    return n;
#else
    for (; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (kReservado[c] || (kNulo && c == 0)) return i;
    }
    return n;
#endif
}

// The entity of one of the five reserved characters.
std::string_view Entidade(char c) {
    switch (c) {
        case '"':
            return "&quot;";
        case '&':
            return "&amp;";
        case '\'':
            return "&apos;";
        case '<':
            return "&lt;";
        default:
            return "&gt;";
    }
}

// EscapaXmlEm, stopping at the first NUL byte when kNulo; `lido` tells where
// it stopped.
template <bool kNulo>
size_t EscapaEm(std::string_view texto, char *destino, size_t &lido) {
    // Copy runs of plain bytes in one go; most texts hold few reserved
    // characters, and the search for the next one looks at 16 bytes at a time.
    const char *const p = texto.data();
    const size_t n = texto.size();
    char *d = destino;
    size_t inicio = 0;
    for (size_t i = 0;; ++i) {
        i = ProximoReservado<kNulo>(p, i, n);
        if (i > inicio) std::memcpy(d, p + inicio, i - inicio);
        d += i - inicio;
        if (i == n || (kNulo && p[i] == '\0')) {
            lido = i;
            break;
        }
        const std::string_view entidade = Entidade(p[i]);
        std::memcpy(d, entidade.data(), entidade.size());
        d += entidade.size();
        inicio = i + 1;
    }
    return static_cast<size_t>(d - destino);
}

}  // namespace

int acentua(std::string &texto) {
    // Every escape shrinks to one character or none, so the result is written
    // over the text as it is read. The runs between backslashes move in one
    // piece; a text without escapes is not touched at all.
    const size_t n = texto.size();
    char *const p = texto.data();
    const char *barra = static_cast<const char *>(std::memchr(p, '\\', n));
    if (barra == nullptr) return 0;
    size_t lido = static_cast<size_t>(barra - p);
    size_t escrito = lido;
    while (lido < n) {
        const char c = p[lido];
        if (c != '\\') {
            const char *proxima = static_cast<const char *>(std::memchr(p + lido, '\\', n - lido));
            const size_t fim = proxima != nullptr ? static_cast<size_t>(proxima - p) : n;
            std::memmove(p + escrito, p + lido, fim - lido);
            escrito += fim - lido;
            lido = fim;
            continue;
        }
        if (lido + 1 >= n) break;  // trailing backslash: dropped
        const char seguinte = p[lido + 1];
        const Acento *acento = AcentoDe(seguinte);
        if (acento == nullptr) {
            // Not a mark: the backslash only quotes the next character, so a
            // doubled backslash gives one that starts no escape.
            p[escrito++] = seguinte;
            lido += 2;
            continue;
        }
        if (lido + 2 >= n) break;  // backslash and mark at the end: dropped
        p[escrito++] = Combina(*acento, p[lido + 2]);
        lido += 3;
    }
    texto.resize(escrito);
    return 0;
}

size_t EscapaXmlEm(std::string_view texto, char *destino) {
    size_t lido;
    return EscapaEm<false>(texto, destino, lido);
}

size_t EscapaXmlEmAteNulo(std::string_view texto, char *destino, bool &inteiro) {
    size_t lido;
    const size_t n = EscapaEm<true>(texto, destino, lido);
    inteiro = lido == texto.size();
    return n;
}

void EscapaXml(std::string_view texto, std::string &destino) {
    const size_t antes = destino.size();
    destino.resize(antes + kMaiorEntidade * texto.size());
    destino.resize(antes + EscapaXmlEm(texto, destino.data() + antes));
}
