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

#ifdef __cplusplus
}
#endif

#endif
