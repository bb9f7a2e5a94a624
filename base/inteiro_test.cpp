/*
 * Checks LeInteiro against a table of texts and values, then that it keeps to the length of the
 * view.
 */
#include "base/inteiro.h"

#include <gtest/gtest.h>

#include <climits>
#include <string_view>

namespace {

TEST(LeInteiro, ReadsAsAtoiAndSaturates) {
    struct Caso {
        std::string_view texto;
        int valor;
    };
    // The digits 2147483648 stop at the reader's ceiling, INT_MAX + 1: without a sign that becomes
    // INT_MAX, negated it is exactly INT_MIN.
    const Caso casos[] = {
        {"", 0},
        {"abc", 0},
        {"42", 42},
        {"  \t\n\v\f\r-17x", -17},
        {"+8", 8},
        {"- 3", 0},
        {"12 34", 12},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999999", INT_MAX},
        {"-99999999999999999999999999", INT_MIN},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(LeInteiro(c.texto), c.valor) << '"' << c.texto << '"';
}

TEST(LeInteiro, StopsAtTheEndOfTheViewNotAtANul) {
    // The digits 3 and 4 follow in memory, so reading on to the terminator would give 1234.
    const char texto[] = "1234";
    EXPECT_EQ(LeInteiro(std::string_view(texto, 2)), 12);
    EXPECT_EQ(LeInteiro(std::string_view("5\0"
                                         "6",
                                         3)),
              5);
}

}  // namespace
