/* Big-endian number readers. */
#ifndef FOLIMAR_SUPPORT_CBT_H
#define FOLIMAR_SUPPORT_CBT_H

#ifdef __cplusplus
extern "C" {
#endif

/* The signed 16-bit big-endian number in the two bytes at `p`. */
int get_short(const unsigned char *p);
/* The 32-bit big-endian number in the four bytes at `p`, as a signed int. */
int get_long(const unsigned char *p);

#ifdef __cplusplus
}
#endif

#endif
