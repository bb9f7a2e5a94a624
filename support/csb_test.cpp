/*
 * Checks the scrambler against its key rule, its limits and its inverse. sp_crypt yields raw bytes
 * and sp_decrypt takes hex digits, so Hex and Embaralha bridge the two. Results live in static
 * buffers, which is why Embaralha returns a string of its own. Random texts at the end cover the
 * round trip.
 */
#include <folimar/csb.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <random>
#include <string>

namespace {

std::string Hex(const char *bytes, int n) {
    std::string s;
    char par[3];
    for (int i = 0; i < n; ++i) {
        // Without the cast a negative char would be widened with its sign and print more than two
        // digits.
        std::snprintf(par, sizeof par, "%02X", static_cast<unsigned char>(bytes[i]));
        s += par;
    }
    return s;
}

std::string Embaralha(const std::string &texto) {
    int n = -1;
    const char *r = sp_crypt(texto.c_str(), &n);
    return Hex(r, n);
}

TEST(ScramblerTest, EmptyText) {
    int n = -1;
    const char *r = sp_crypt("", &n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(r[0], '\0');
    EXPECT_STREQ(sp_decrypt(""), "");
}

TEST(ScramblerTest, FirstByteIsMaskedByTheHighByteOfTheInitialKey) {
    int n = 0;
    const char *r = sp_crypt("A", &n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(static_cast<unsigned char>(r[0]), 'A' ^ (SP_CHAVE_INICIAL >> 8 & 0xFF));
    EXPECT_EQ(r[1], '\0');
}

TEST(ScramblerTest, NextKeyDependsOnTheLastScrambledByteOnly) {
    int n = 0;
    const char *r = sp_crypt("AB", &n);
    ASSERT_EQ(n, 2);
    // The second key is worked out from the first scrambled byte, not from 'A' or from the first
    // key.
    unsigned chave =
        (static_cast<unsigned char>(r[0]) + unsigned{SP_CHAVE_INICIAL}) * SP_MULTIPLICADOR +
        SP_SOMA;
    EXPECT_EQ(static_cast<unsigned char>(r[1]), 'B' ^ (chave >> 8 & 0xFF));
}

TEST(ScramblerTest, HexDigitsOfEitherCase) {
    std::string hex = Embaralha("folimar");
    std::string minusculas = hex;
    for (char &c : minusculas)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_STREQ(sp_decrypt(hex.c_str()), "folimar");
    EXPECT_STREQ(sp_decrypt(minusculas.c_str()), "folimar");
}

TEST(ScramblerTest, DecryptStopsAtTheFirstBadPair) {
    std::string hex = Embaralha("abcd");
    // Four hex digits are two whole pairs, so "ab" survives; the bad digit comes first in this
    // pair and second in the next case.
    EXPECT_STREQ(sp_decrypt((hex.substr(0, 4) + "G1" + hex.substr(6)).c_str()), "ab");
    EXPECT_STREQ(sp_decrypt((hex.substr(0, 4) + "1G" + hex.substr(6)).c_str()), "ab");
    EXPECT_STREQ(sp_decrypt(hex.substr(0, 7).c_str()), "abc");  // a pair cut short
    EXPECT_STREQ(sp_decrypt((" " + hex).c_str()), "");
}

TEST(ScramblerTest, AtMost256Bytes) {
    std::string longo(300, 'x');
    int n = 0;
    sp_crypt(longo.c_str(), &n);
    EXPECT_EQ(n, 256);
    std::string hex = Embaralha(longo);
    EXPECT_EQ(hex.size(), 512u);
    // The two extra pairs lie beyond the 256-byte limit and must be ignored.
    EXPECT_EQ(sp_decrypt((hex + "0000").c_str()), std::string(256, 'x'));
}

TEST(ScramblerTest, EachCallOverwritesTheSameBuffer) {
    int n = 0;
    const char *primeiro = sp_crypt("abc", &n);
    EXPECT_EQ(sp_crypt("de", &n), primeiro);
    // Only the addresses are compared, so the different inputs do not matter.
    EXPECT_EQ(sp_decrypt("00"), sp_decrypt("01"));
}

TEST(ScramblerTest, DecryptOfTheHexPairsGivesTheTextBack) {
    std::mt19937 gerador(20240611);
    // Zero is left out of the byte range because it would end the text early; the sizes include
    // both empty and full length.
    std::uniform_int_distribution<int> tamanho(0, 256), byte(1, 255);
    int zeros = 0;
    for (int i = 0; i < 2000; ++i) {
        std::string texto(tamanho(gerador), ' ');
        for (char &c : texto)
            c = static_cast<char>(byte(gerador));
        SCOPED_TRACE("text " + std::to_string(i) + " of " + std::to_string(texto.size()) +
                     " bytes");
        int n = -1;
        const char *r = sp_crypt(texto.c_str(), &n);
        ASSERT_EQ(n, static_cast<int>(texto.size()));
        // Counts the scrambled bytes equal to zero, the case where a reader relying on a
        // terminator would stop too soon.
        for (int k = 0; k < n; ++k)
            zeros += r[k] == '\0';
        std::string hex = Hex(r, n);
        ASSERT_EQ(std::string(sp_decrypt(hex.c_str())), texto);
    }
    EXPECT_GT(zeros, 0) << "no scrambled byte was zero: the property was not tried on one";
}

}  // namespace
