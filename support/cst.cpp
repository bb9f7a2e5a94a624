/*
 * Case checks that fail only on a letter of the opposite case, and an in-place trim.
 */
#include <folimar/cst.h>

#include <cctype>
#include <cstring>

namespace {

int Nenhuma(const char *s, int (*classe)(int)) {
    for (; *s != '\0'; ++s) {
        if (classe(static_cast<unsigned char>(*s))) return 0;
    }
    return 1;
}

}  // namespace

extern "C" {

int is_lower(const char *s) {
    return Nenhuma(s, [](int c) { return std::isupper(c); });
}

int is_upper(const char *s) {
    return Nenhuma(s, [](int c) { return std::islower(c); });
}

// Cuts at the first CR or LF, then strips spaces; returns the last kept character, or `s` when
// none.
char *rtrim(char *s) {
    s[std::strcspn(s, "\r\n")] = '\0';
    size_t n = std::strlen(s);
    while (n > 0 && s[n - 1] == ' ')
        s[--n] = '\0';
    return n > 0 ? s + n - 1 : s;
}

}  // extern "C"
