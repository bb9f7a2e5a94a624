#include "interp/trecho.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The vector form against the portable one: every length up to four blocks,
// at several offsets, with each line-ending byte (and a NUL, which is no
// end) at every position.
TEST(FimDeTrecho, VectorFormMatchesThePortableOne) {
    std::string buffer(96, 'x');
    for (size_t n = 0; n <= 64; ++n) {
        for (size_t k = 0; k <= n; ++k) {
            for (char e : {'\n', '\r', '\f', '\0', 'y'}) {
                for (size_t deslocado : {size_t{0}, size_t{5}, size_t{15}}) {
                    std::string b = buffer;
                    if (k < n) b[deslocado + k] = e;
                    const char *p = b.data() + deslocado;
                    const size_t esperado =
                        (k < n && (e == '\n' || e == '\r' || e == '\f')) ? k : n;
                    ASSERT_EQ(FimDeTrechoPortatil(p, n), esperado) << n << " " << k;
                    ASSERT_EQ(FimDeTrecho(p, n), esperado) << n << " " << k << " " << int(e);
                }
            }
        }
    }
}

}  // namespace
