/* Barcode patterns: the bar pattern of a text in Interleaved 2 of 5, Code 128
 * code set C and Code 39, packed eight modules to a byte, first module in the
 * most significant bit, a bar a set bit and a space a clear bit.
 *
 * Every encoder writes into `out` the bytes up to the one that holds the last
 * module, followed by one zero byte (257 bytes at most), and returns the
 * number of modules: the only exact length of a pattern, since the last byte
 * of a Code 39 pattern may be zero. A text outside an encoder's contract gives
 * -1 and leaves `out` untouched. The encoders keep nothing between calls. */
#ifndef FOLIMAR_SUPPORT_BAR_H
#define FOLIMAR_SUPPORT_BAR_H

#ifdef __cplusplus
extern "C" {
#endif

/* Interleaved 2 of 5 of a text of decimal digits; an odd count is encoded
 * with a leading "0". At most 226 digits, the leading "0" included. */
int i25(const char *text, unsigned char *out);
/* Code 128 code set C of an even number of decimal digits, at most 254,
 * with its check symbol. */
int code128c(const char *text, unsigned char *out);
/* Code 39 of a text of "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ*", at most 144
 * characters, framed between two "*". */
int code39(const char *text, unsigned char *out);

#ifdef __cplusplus
}
#endif

#endif
