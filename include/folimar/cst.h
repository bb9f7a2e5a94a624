/* Case tests on a text and the trimming of a line. Letters are those of the
 * default locale, A to Z and a to z. */
#ifndef FOLIMAR_SUPPORT_CST_H
#define FOLIMAR_SUPPORT_CST_H

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when `s` holds no upper-case letter, else 0. */
int is_lower(const char *s);
/* 1 when `s` holds no lower-case letter, else 0. */
int is_upper(const char *s);
/* Cuts `s` at its first carriage return or line feed and overwrites its
 * trailing blanks (spaces; a tab stays) with zero bytes. Returns a pointer to
 * the last character that remains, or `s` when nothing remains. */
char *rtrim(char *s);

#ifdef __cplusplus
}
#endif

#endif
