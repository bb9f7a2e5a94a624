/* The support library's interface as a C program sees it: every header
 * compiles as C11 and the shared library links and answers. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <folimar/bar.h>
#include <folimar/bmp.h>
#include <folimar/cbt.h>
#include <folimar/cla.h>
#include <folimar/cm4.h>
#include <folimar/csb.h>
#include <folimar/cst.h>
#include <folimar/utf.h>

/* Counts over all checks; a failed check does not stop the run, and main turns the failed count
   into the exit status. */
static int passed, failed;

static void check(int ok, const char *what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        printf("FAILED: %s\n", what);
    }
}

int main(void) {
    unsigned char out[257];
    /* Seven bytes are compared: six of pattern and the zero after them, matched by the literal's
       own terminator. */
    check(i25("1234", out) == 45 && memcmp(out, "\xAE\x8A\xE3\xBA\x28\xE8", 7) == 0, "i25");
    check(code128c("12", out) == 46 && memcmp(out, "\xD3\x96\x72\x67\x63\xAC", 7) == 0, "code128c");
    check(code39("A", out) == 42 && memcmp(out, "\x96\xD3\x52\xC9\x6D\x00", 7) == 0, "code39");
    check(code39("a", out) == -1, "code39 refuses a small letter");

    int w = -1, h = -1, r = -1;
    check(CarregaBitmap("/nonexistent/folimar.bmp", &w, &h, &r) == NULL && w == -1,
          "CarregaBitmap of a missing file");

    char dst[64];
    char *end = asc2utf("a<\xE9", dst);
    /* 'a' takes one byte, "&#60;" five and the two-byte UTF-8 form of 0xE9 two, so the returned
       end is dst + 8, at the terminator. */
    check(strcmp(dst, "a&#60;\xC3\xA9") == 0 && end == dst + 8, "asc2utf");
    char utf[] = "&#65;x";
    utf2asc(utf, dst, 1);
    check(strcmp(dst, "Ax\n") == 0, "utf2asc");

    char line[] = "abc  \r\n";
    /* rtrim changes the line in place and returns its last kept character; && makes it run before
       strcmp looks at the line. */
    check(*rtrim(line) == 'c' && strcmp(line, "abc") == 0, "rtrim");
    check(is_lower("abc-1") == 1 && is_upper("aBc") == 0, "case tests");

    const unsigned char be[] = {0xFF, 0xFE, 0xFF, 0xFF};
    check(get_short(be) == -2 && get_long(be) == -65537, "big-endian readers");

    /* The starting values differ from the expected ones, so the check proves that mf4_open sets
       all three outputs even when it fails. */
    FILE *fp = stdin;
    int value = -1;
    char has_header = -1;
    check(mf4_open("/nonexistent/folimar.mf4", &fp, &value, &has_header) == -1 && fp == NULL &&
              value == 0 && has_header == 0,
          "mf4_open of a missing file");

    int count = 0;
    const char *scrambled = sp_crypt("folimar", &count);
    char hex[2 * 256 + 1] = "";
    /* The loop goes by count, not by a terminator, since a scrambled byte may itself be zero. */
    for (int i = 0; i < count; ++i)
        sprintf(hex + 2 * i, "%02X", (unsigned char)scrambled[i]);
    check(count == 7 && strcmp(sp_decrypt(hex), "folimar") == 0, "scrambler round trip");

    Lista *l = IncluiLista(NULL, "a");
    l = IncluiLista(l, "b");
    check(strcmp(FimLista(l)->text, "b") == 0, "string list");
    l = LiberaLista(l);

    printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
