// The page-file reader's kernel: where the plain part of a line ends. Every
// data line of a page passes here; inline, since the reader calls it for
// each line it delivers. Keeps no state.
#pragma once

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cstddef>

// Index of the first line feed, carriage return or form feed among the `n`
// bytes at `p`, or `n`, a byte at a time: the portable form, built
// everywhere and the reference the vector form is tested against.
inline size_t FimDeTrechoPortatil(const char *p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] == '\n' || p[i] == '\r' || p[i] == '\f') return i;
    return n;
}

// The same, sixteen bytes at a time where the processor has SSE2; the form
// the reader uses.
inline size_t FimDeTrecho(const char *p, size_t n) {
    size_t i = 0;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i ff = _mm_set1_epi8('\f');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const int mascara = _mm_movemask_epi8(_mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, ff)));
        if (mascara != 0) return i + static_cast<size_t>(__builtin_ctz(mascara));
    }
#endif
    return i + FimDeTrechoPortatil(p + i, n - i);
}
