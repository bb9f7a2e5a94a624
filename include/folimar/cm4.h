/* Record file reader. The file may start with a 128-byte header, present when
 * its first four bytes are 30 7E 00 00 or 30 00 00 7C, whose bytes 54 to 57
 * hold a big-endian value. Records follow: a big-endian 16-bit record header
 * (type in bits 15 to 12, data length n in bits 11 to 0), n data bytes, and
 * fill up to a multiple of four bytes. Records of types 4 and 2 are
 * delivered; the others are skipped. */
#ifndef FOLIMAR_SUPPORT_CM4_H
#define FOLIMAR_SUPPORT_CM4_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opens `path` into `*fp` (null when it cannot be opened) and positions it at
 * the first record. `*value` receives the header value and `*has_header` 1
 * when there is a header; both are 0 otherwise. Returns 0, or -1 when the
 * file cannot be opened. The caller closes the stream. */
int mf4_open(const char *path, FILE **fp, int *value, char *has_header);
/* Reads up to the next record of type 4 or 2 and places its data at the start
 * of `buf` (at least 4095 bytes), without a terminator; `*is_type2` receives
 * 1 for type 2. Returns 0, or -1 at the end of the file. A record cut short by
 * the end of the file is delivered with the bytes that were there. */
int mf4_read(FILE *fp, char *buf, char *is_type2);

#ifdef __cplusplus
}
#endif

#endif
