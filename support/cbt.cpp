/*
 * Reads signed big-endian integers of two and four bytes; the cast to a fixed-width type brings in
 * the sign, so FF FE gives -2.
 */
#include <folimar/cbt.h>

#include <cstdint>

extern "C" {

int get_short(const unsigned char *p) {
    return static_cast<int16_t>(p[0] << 8 | p[1]);
}

int get_long(const unsigned char *p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 |
                                static_cast<uint32_t>(p[1]) << 16 |
                                static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]));
}

}  // extern "C"
