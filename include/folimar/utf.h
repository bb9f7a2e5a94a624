/* Character-set conversions between the 8-bit set (ASCII below 0x80, the
 * Windows-1252 characters at 0x80 to 0xFF, the five positions it leaves
 * undefined mapping to the code points of the same value), UTF-8 and XML
 * numeric character references.
 *
 * The output buffers belong to the caller, and no size is passed: asc2utf
 * and asc2iso need up to five bytes per input byte plus one, utf2asc the
 * input's length plus two, xml2asc the input's length plus one. Every
 * function returns a pointer to the zero byte that ends its output, so that
 * callers can append. */
#ifndef FOLIMAR_SUPPORT_UTF_H
#define FOLIMAR_SUPPORT_UTF_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 8-bit text to UTF-8, with quotation mark, ampersand, apostrophe, less-than
 * and greater-than written as "&#34;", "&#38;", "&#39;", "&#60;", "&#62;". */
char *asc2utf(const char *src, char *dst);
/* The same escaping, with the bytes from 0x80 copied unchanged. */
char *asc2iso(const char *src, char *dst);
/* UTF-8 text to the 8-bit set, followed by a line feed. A character the set
 * lacks, and a sequence cut short by the end of the text, become 0xFF. When
 * `refs` is non-zero, "&#", a decimal number and the next ";" become the
 * number's low 8 bits (whatever stands between the number and the ";" is
 * dropped); "&#" without a number before the ";" stays as it is. Writes into
 * `src`: the ";" of each decoded reference becomes a zero byte. */
char *utf2asc(char *src, char *dst, char refs);
/* Undoes a second XML escaping: "&#38;quot;", "&#38;amp;", "&#38;apos;",
 * "&#38;lt;" and "&#38;gt;" become "&#34;", "&#38;", "&#39;", "&#60;",
 * "&#62;", and a reference of two bytes whose first is a digit becomes the
 * number those bytes start with ("&#65;" is byte 65, "&#6x;" byte 6).
 * Anything else is copied, a two-byte reference whose first byte is not a
 * digit too. Writes into `src`: the ";" of each reference that became a byte
 * is overwritten with a zero byte. */
char *xml2asc(char *src, char *dst);

/* What utf2iso met, added up over calls. */
typedef struct utf2iso_conta {
    unsigned long sequencias; /* multi-byte UTF-8 sequences decoded */
    unsigned long trocados;   /* of them, characters above U+00FF, written as "?" */
    unsigned long invalidos;  /* bytes that start no valid sequence, copied as they are */
} utf2iso_conta;

/* UTF-8 to ISO-8859-1, for a text read in pieces: decodes the `n` bytes of
 * `src` into `dst` (room for `n` bytes; the output is never longer) and
 * returns how many input bytes it used, storing the output length through
 * `escritos`. A character above U+00FF becomes "?"; a byte that starts no
 * valid sequence (an overlong form, a surrogate, a stray continuation byte,
 * a text in 8 bits already) is copied unchanged. With `fim` zero, a sequence
 * cut short by the end of `src` is left unused, for the next call to start
 * with; with `fim` non-zero it is copied as invalid bytes. No terminator is
 * written, and NUL bytes are ordinary bytes. */
size_t utf2iso(const char *src, size_t n, int fim, char *dst, size_t *escritos,
               utf2iso_conta *conta);

/* The byte of the 8-bit set that stands for code point `cp`: the code
 * point itself below 0x80, the byte 0x80 to 0xFF whose character it is
 * (U+20AC gives 0x80, U+00E9 0xE9, U+0081 0x81), or -1 when the set has none
 * (U+0080, U+0100). */
int uni2asc(unsigned long cp);

/* utf2iso into the whole 8-bit set: the characters of Windows-1252 above
 * U+00FF (the euro sign, dashes, curly quotes, S, Z and OE with caron, the
 * ligatures...) become their bytes 0x80 to 0x9F, as uni2asc gives them;
 * only a character the set lacks becomes "?" (counted in `trocados`), the
 * C1 control characters U+0080 to U+009F among them. Arguments, result and
 * the cut sequences as utf2iso's. */
size_t utf2win(const char *src, size_t n, int fim, char *dst, size_t *escritos,
               utf2iso_conta *conta);

#ifdef __cplusplus
}
#endif

#endif
