/*
 * Compares the printer text of a rectangle with full expected strings or with chosen pieces of it.
 * The helper draws on a new captured stream per call, so two results can be compared directly, as
 * is done for short and NUL corner texts.
 */
#include "output/ret.h"

#include <gtest/gtest.h>

#include <string>

#include "output/captura_test.h"

namespace {

std::string Retanga(int x, int y, int w, int h, std::string_view cantos, int t) {
    Captura captura;
    retanga(captura.saida, x, y, w, h, cantos, t);
    return captura.Le();
}

// With a thickness of 3 the outline runs from 3 to 300 - 3 = 297 across and to 150 - 3 = 147 down;
// arc centres lie 30 further in, at 33, 267 and 117. The pen width is 3 * 0.2.
TEST(Retanga, AllCornersRounded) {
    EXPECT_EQ(Retanga(100, 200, 300, 150, "0000", 3),
              "\x1b*c720x360Y\x1b*p100X\x1b*p200Y\x1b*c0T\x1b%1BIN;SP1;SC0,300,150,0;"
              "PW0.600000;PU3,33;"
              "PD;AA33,33,90;PD267,3;"
              "PA267,3;PD;AA267,33,90;PD297,117;"
              "PA297,117;PD;AA267,117,90;PD33,147;"
              "PA33,147;PD;AA33,117,90;PD3,33;"
              "\x1b%1A");
}

// The points 30 dots short of a corner are still drawn through, as 267,3 before 297,3.
TEST(Retanga, AllCornersSquareIsAPlainInsetRectangle) {
    EXPECT_EQ(Retanga(0, 0, 300, 150, "1111", 3),
              "\x1b*c720x360Y\x1b*p0X\x1b*p0Y\x1b*c0T\x1b%1BIN;SP1;SC0,300,150,0;"
              "PW0.600000;PU3,33;"
              "PD3,3;PD267,3;PD297,3;PD297,117;PD297,147;PD33,147;PD3,147;PD3,33;"
              "\x1b%1A");
}

TEST(Retanga, MixedCornersThicknessZero) {
    // Only the top-right and bottom-left rounded; the outline on the frame's edges.
    EXPECT_EQ(Retanga(5, 6, 300, 300, "x0a0", 0),
              "\x1b*c720x720Y\x1b*p5X\x1b*p6Y\x1b*c0T\x1b%1BIN;SP1;SC0,300,300,0;"
              "PW0.000000;PU0,30;"
              "PD0,0;PD270,0;"
              "PA270,0;PD;AA270,30,90;PD300,270;"
              "PD300,300;PD30,300;"
              "PA30,300;PD;AA30,270,90;PD0,30;"
              "\x1b%1A");
}

TEST(Retanga, ShortCornersTextLeavesTheRestSquare) {
    const std::string curto = Retanga(0, 0, 300, 150, "0", 3);
    EXPECT_NE(curto.find("PU3,33;PD;AA33,33,90;PD267,3;PD297,3;PD297,117;PD297,147;PD33,147;"
                         "PD3,147;PD3,33;"),
              std::string::npos)
        << curto;
    EXPECT_EQ(Retanga(0, 0, 300, 150, "", 3), Retanga(0, 0, 300, 150, "1111", 3));
    // A NUL where a corner is expected is no '0'.
    EXPECT_EQ(Retanga(0, 0, 300, 150, std::string_view("\0\0\0\0", 4), 3),
              Retanga(0, 0, 300, 150, "1111", 3));
}

// The rows for 195 and 105 dots fix the arithmetic: dividing first in plain double would give 468
// and 251. Fractions are cut, so 1 dot, which is 2.4 decipoints, gives 2.
TEST(Retanga, FrameSizeInDecipoints) {
    struct {
        int pontos;
        const char *decipontos;
    } const casos[] = {
        {300, "720"}, {195, "467"}, {105, "252"}, {0, "0"}, {1, "2"}, {-300, "-720"},
    };
    for (const auto &c : casos) {
        const std::string s = Retanga(0, 0, c.pontos, c.pontos, "1111", 1);
        const std::string esperado =
            std::string("\x1b*c") + c.decipontos + "x" + c.decipontos + "Y";
        EXPECT_EQ(s.substr(0, esperado.size()), esperado) << c.pontos << " dots";
    }
}

TEST(Retanga, ExtremeValuesDoNotOverflow) {
    const std::string s = Retanga(INT_MIN, INT_MAX, INT_MIN, INT_MAX, "0000", INT_MAX);
    EXPECT_NE(s.find("SC0,-2147483648,2147483647,0;"), std::string::npos) << s;
    // This is -2147483648 - 2147483647 - 30, which a 32-bit int cannot hold.
    EXPECT_NE(s.find("PD-4294967325,2147483647;"), std::string::npos) << s;  // W - t - 30
}

}  // namespace
