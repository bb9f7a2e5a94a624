#include "base/lugar.h"

#include <gtest/gtest.h>

namespace {

// The one name of a place both programs' messages use.
TEST(Lugar, JobEPagina) {
    EXPECT_EQ(NomeDoLugar({2, 5}), "job 2, pagina 5");
    EXPECT_EQ(NomeDoLugar({1, 0}), "job 1");
    EXPECT_EQ(NomeDoLugar({12, 1}), "job 12, pagina 1");
}

}  // namespace
