/* Scrambler for short texts. It hides a text from a casual look and nothing
 * more: it is no encryption, and its constants are no secret.
 *
 * Each byte is XORed with bits 8 to 15 of a key. The key starts as
 * SP_CHAVE_INICIAL; after each byte it becomes (scrambled byte +
 * SP_CHAVE_INICIAL) * SP_MULTIPLICADOR + SP_SOMA, so it depends on the last
 * scrambled byte alone and both directions compute the same keys.
 *
 * Each function returns its result in a 257-byte buffer of its own, which its
 * next call overwrites: a caller that needs the result longer copies it. */
#ifndef FOLIMAR_SUPPORT_CSB_H
#define FOLIMAR_SUPPORT_CSB_H

#ifdef __cplusplus
extern "C" {
#endif

enum { SP_CHAVE_INICIAL = 0x5A3C, SP_MULTIPLICADOR = 0xCE6D, SP_SOMA = 0x58BF };

/* Scrambles the first 256 bytes of `text` at most; `*count` receives the
 * number of scrambled bytes. The result is raw bytes (a scrambled byte can be
 * zero) followed by a zero byte; the caller writes them as hexadecimal pairs
 * ("%02X") for sp_decrypt. */
char *sp_crypt(const char *text, int *count);
/* Unscrambles `hex`, one pair of hexadecimal digits (either case) per byte, at
 * most 256 pairs; stops at the first incomplete or non-hexadecimal pair.
 * Returns the plain text, zero-terminated. */
char *sp_decrypt(const char *hex);

#ifdef __cplusplus
}
#endif

#endif
