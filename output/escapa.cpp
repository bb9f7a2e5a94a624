#include "output/escapa.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// A control byte: 0x01 to 0x1F but the tab. XML 1.0 forbids them in a
// document, and a printer or renderer reading the stream would take an ESC
// for the start of one of its own sequences; each is written as a blank,
// which keeps the columns of fixed-pitch text.
constexpr bool Controle(unsigned char c) {
    return c >= 0x01 && c <= 0x1F && c != '\t';
}

// The five characters that XML escapes, and the control bytes.
constexpr auto kReservado = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {'"', '&', '\'', '<', '>'})
        t[c] = true;
    for (int c = 0; c < 256; ++c)
        if (Controle(static_cast<unsigned char>(c))) t[c] = true;
    return t;
}();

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

// EscapaXmlEm a byte at a time, stopping at the first NUL byte when kNulo;
// `lido` tells where it stopped. Built everywhere: the reference the vector
// form is tested against.
template <bool kNulo>
size_t EscapaPortatil(std::string_view texto, char *destino, size_t &lido) {
    const char *const p = texto.data();
    const size_t n = texto.size();
    char *d = destino;
    size_t i = 0;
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
    lido = n;
    return static_cast<size_t>(d - destino);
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

// The same, sixteen bytes at a time.
// Inlined into the writer's entry points, as one function it was.
template <bool kNulo>
[[gnu::always_inline]] inline size_t EscapaVetorial(std::string_view texto, char *destino,
                                                    size_t &lido) {
    const char *const p = texto.data();
    const size_t n = texto.size();
    char *d = destino;
    size_t i = 0;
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
    lido = n;
    return static_cast<size_t>(d - destino);
}

#endif

// The form the writer uses.
template <bool kNulo>
[[gnu::always_inline]] inline size_t EscapaEm(std::string_view texto, char *destino, size_t &lido) {
#ifdef __SSE2__
    return EscapaVetorial<kNulo>(texto, destino, lido);
#else
    return EscapaPortatil<kNulo>(texto, destino, lido);
#endif
}

}  // namespace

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

size_t EscapaXmlPortatil(std::string_view texto, char *destino, bool ate_nulo, size_t &lido) {
    return ate_nulo ? EscapaPortatil<true>(texto, destino, lido)
                    : EscapaPortatil<false>(texto, destino, lido);
}

#ifdef __SSE2__
// Through the writer's own entry points, so that the vector code tested is
// the code the writer runs (and is built once): where it stopped is where
// the first NUL byte stands.
size_t EscapaXmlVetorial(std::string_view texto, char *destino, bool ate_nulo, size_t &lido) {
    lido = texto.size();
    if (!ate_nulo) return EscapaXmlEm(texto, destino);
    bool inteiro;
    const size_t n = EscapaXmlEmAteNulo(texto, destino, inteiro);
    if (!inteiro) lido = texto.find('\0');
    return n;
}
#endif
