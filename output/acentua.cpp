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

// A control byte: 0x01 to 0x1F but the tab. XML 1.0 forbids them in a
// document, and a printer or renderer reading the stream would take an ESC
// for the start of one of its own sequences; each is written as a blank,
// which keeps the columns of fixed-pitch text.
constexpr bool Controle(unsigned char c) {
    return c >= 0x01 && c <= 0x1F && c != '\t';
}

#ifndef __SSE2__
// The five characters that XML escapes, and the control bytes.
constexpr auto kReservado = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {'"', '&', '\'', '<', '>'})
        t[c] = true;
    for (int c = 0; c < 256; ++c)
        if (Controle(static_cast<unsigned char>(c))) t[c] = true;
    return t;
}();
#endif

// Writes the literal `s` at `d`, its terminator left out; returns the end.
template <size_t N>
[[gnu::always_inline]] inline char *Poe(char *d, const char (&s)[N]) {
    std::memcpy(d, s, N - 1);
    return d + N - 1;
}

// Writes the entity of one of the five reserved characters at `d`, or the
// blank of a control byte; returns its end. Each case is a copy of known
// length, not a call.
[[gnu::always_inline]] inline char *PoeEntidade(char *d, char c) {
    switch (c) {
        case '"':
            return Poe(d, "&quot;");
        case '&':
            return Poe(d, "&amp;");
        case '\'':
            return Poe(d, "&apos;");
        case '<':
            return Poe(d, "&lt;");
        case '>':
            return Poe(d, "&gt;");
        default:
            *d = ' ';
            return d + 1;
    }
}

#ifdef __SSE2__
// Copies `n` bytes, fewer than 16, with a few moves of fixed size (possibly
// overlapping) rather than a call.
[[gnu::always_inline]] inline void CopiaCurta(char *d, const char *s, size_t n) {
    if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + n - 8, 8);
        std::memcpy(d, &a, 8);
        std::memcpy(d + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + n - 4, 4);
        std::memcpy(d, &a, 4);
        std::memcpy(d + n - 4, &b, 4);
    } else if (n > 0) {
        d[0] = s[0];
        d[n / 2] = s[n / 2];
        d[n - 1] = s[n - 1];
    }
}

// Bit k set when byte k of `v` is one of the five, a control byte, or NUL
// when asked.
template <bool kNulo>
int Achados(__m128i v) {
    __m128i a = _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                                       _mm_cmpeq_epi8(v, _mm_set1_epi8('&'))),
                                          _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\'')),
                                                       _mm_cmpeq_epi8(v, _mm_set1_epi8('<')))),
                             _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
    // Bytes up to 0x1F but the tab: the control bytes, and NUL, which only
    // kNulo looks for.
    const __m128i ate_1f =
        _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F));
    __m128i baixos = _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')), ate_1f);
    if constexpr (!kNulo) baixos = _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), baixos);
    return _mm_movemask_epi8(_mm_or_si128(a, baixos));
}
#endif

// EscapaXmlEm, stopping at the first NUL byte when kNulo; `lido` tells where
// it stopped.
template <bool kNulo>
size_t EscapaEm(std::string_view texto, char *destino, size_t &lido) {
    const char *const p = texto.data();
    const size_t n = texto.size();
    char *d = destino;
    size_t i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time: the block is stored whole and the output moves
    // on by the bytes that need no entity. The store stays inside the room
    // of kMaiorEntidade bytes per byte: at most 6 i bytes are written for the
    // first i, and i + 16 <= n.
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const int mascara = Achados<kNulo>(v);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d), v);
        if (mascara == 0) {
            i += 16;
            d += 16;
            continue;
        }
        const int k = __builtin_ctz(mascara);
        i += static_cast<size_t>(k);
        d += k;
        if (kNulo && p[i] == '\0') {
            lido = i;
            return static_cast<size_t>(d - destino);
        }
        d = PoeEntidade(d, p[i++]);
    }
    // The last bytes (most texts are short: a font, an attribute, a field)
    // from a copy padded to a whole block, the bytes past the end masked off.
    if (i < n) {
        char bloco[32] = {};
        const size_t resto = n - i;
        CopiaCurta(bloco, p + i, resto);
        char *const limite = destino + kMaiorEntidade * n;
        size_t j = 0;
        while (j < resto) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bloco + j));
            const int mascara = Achados<kNulo>(v) & ((1 << (resto - j)) - 1);
            const size_t simples =
                mascara != 0 ? static_cast<size_t>(__builtin_ctz(mascara)) : resto - j;
            if (limite - d >= 16)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(d), v);
            else
                std::memcpy(d, bloco + j, simples);
            d += simples;
            j += simples;
            if (mascara == 0) break;
            if (kNulo && bloco[j] == '\0') {
                lido = i + j;
                return static_cast<size_t>(d - destino);
            }
            d = PoeEntidade(d, bloco[j++]);
        }
    }
#else
    for (; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (kNulo && c == 0) {
            lido = i;
            return static_cast<size_t>(d - destino);
        }
        if (kReservado[c])
            d = PoeEntidade(d, p[i]);
        else
            *d++ = p[i];
    }
#endif
    lido = n;
    return static_cast<size_t>(d - destino);
}

}  // namespace

int acentua(std::string &texto) {
    // Every escape shrinks to one character or none. What comes before the
    // first backslash stays where it is; the rest is written to a buffer of
    // this function's own, the runs between backslashes sixteen bytes at a
    // time, and copied back. A text without escapes is not touched at all.
    const size_t n = texto.size();
    const char *const p = texto.data();
    const char *barra = static_cast<const char *>(std::memchr(p, '\\', n));
    if (barra == nullptr) return 0;
    const size_t inicio = static_cast<size_t>(barra - p);

    static std::unique_ptr<char[]> saida;
    static size_t capacidade = 0;
    if (capacidade < n + 16) {
        capacidade = std::max(n + 16, 2 * capacidade);
        saida.reset(new char[capacidade]);
    }
    char *d = saida.get();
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
        if (lido + 16 <= n) {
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
    const size_t escrito = static_cast<size_t>(d - saida.get());
    std::memcpy(texto.data() + inicio, saida.get(), escrito);
    texto.resize(inicio + escrito);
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
