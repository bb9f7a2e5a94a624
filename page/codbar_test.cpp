/*
 * Checks the barcode rules from the kind token to the drawn modules. The linear kinds go through
 * PadraoDe into a packed buffer, whose bars are then tested against the parts PartesDe gives or
 * against the support library's own encoder. The matrix kinds go through MatrizDe into one byte a
 * module, tested at the finder patterns. The tests share no state, and each buffer is local to its
 * case.
 */
#include "page/codbar.h"

#include <folimar/bar.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The refused tokens show that the whole token must match: "I2" is too short, "C1288" too long,
// and blanks are neither skipped nor trimmed.
TEST(CodBar, KindTokensInAnyCase) {
    const struct {
        const char *tipo;
        Simbologia esperada;
    } casos[] = {
        {"I25", Simbologia::I25},
        {"i25", Simbologia::I25},
        {"25", Simbologia::I25},
        {"itf", Simbologia::I25},
        {"2of5", Simbologia::I25},
        {"I2OF5", Simbologia::I25},
        {"C128", Simbologia::Code128},
        {"128", Simbologia::Code128},
        {"128c", Simbologia::Code128C},
        {"Code128", Simbologia::Code128},
        {"qrcode", Simbologia::QRCode},
        {"QR", Simbologia::QRCode},
        {"DataMatrix", Simbologia::DataMatrix},
        {"dm", Simbologia::DataMatrix},
        {"C39", Simbologia::Code39},
        {"39", Simbologia::Code39},
        {"code39", Simbologia::Code39},
        {"", Simbologia::Nenhuma},
        {"I2", Simbologia::Nenhuma},
        {"C1288", Simbologia::Nenhuma},
        {"EAN13", Simbologia::Nenhuma},
        {"CODE 39", Simbologia::Nenhuma},
        {"I25 ", Simbologia::Nenhuma},
        {"2OF5I", Simbologia::Nenhuma},
    };
    for (const auto &c : casos)
        EXPECT_EQ(SimbologiaDe(c.tipo), c.esperada) << c.tipo;
}

// "123" is refused where digits go strictly in pairs but passes as Code 128, which hands an odd
// run to libzint. The literals after "\x01" and "\x7f" are split because a hex escape would take
// the digits "34" into itself.
TEST(CodBar, WhatEachSymbologyEncodes) {
    const struct {
        Simbologia s;
        const char *conteudo;
        bool codifica;
    } casos[] = {
        {Simbologia::I25, "1234", true},
        {Simbologia::I25, "123", false},
        {Simbologia::I25, "12a4", false},
        {Simbologia::Code128C, "1234", true},
        {Simbologia::Code128C, "123", false},
        {Simbologia::Code128C, "AB", false},
        {Simbologia::Code39, "ABC-1", true},
        {Simbologia::Code39, "ABC1", true},
        {Simbologia::Code39, "A*B", false},
        {Simbologia::Code39, "*", false},
        {Simbologia::Code39, "- .$/+%", true},
        {Simbologia::Code39, "abc", false},
        {Simbologia::Code39, "AB\x01", false},
        {Simbologia::Code128, "AB-1234", true},
        {Simbologia::Code128, "a{|}~ !", true},
        {Simbologia::Code128, "123", true},
        {Simbologia::Code128,
         "12\x01"
         "34",
         false},
        {Simbologia::Code128, "caf\xe9!", false},
        {Simbologia::Code128C,
         "12\x7f"
         "34",
         false},
        {Simbologia::Nenhuma, "1234", false},
        {Simbologia::QRCode, "1234", false},
    };
    for (const auto &c : casos) {
        unsigned char padrao[kPadraoCodBar];
        // Only the sign counts here: -1 is a refusal, and an encoded symbol has at least one
        // module.
        EXPECT_EQ(PadraoDe(c.s, c.conteudo, padrao) > 0, c.codifica) << c.conteudo;
    }
}

// The renderer draws a symbol part by part: every part must end with a
// space, and the parts must cover the pattern exactly.
TEST(CodBar, PartsEndWithASpaceAndCoverThePattern) {
    // Both drawing libraries are covered: Code 39 of letters and digits comes from the support
    // library, its punctuation from libzint, and both must fit parts of 14 modules.
    const struct {
        Simbologia s;
        const char *conteudo;
    } casos[] = {
        {Simbologia::I25, ""},
        {Simbologia::I25, "0123456789"},
        {Simbologia::Code128C, ""},
        {Simbologia::Code128C, "0099426517"},
        {Simbologia::Code39, ""},
        {Simbologia::Code39, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {Simbologia::Code39, "A-B.C D$E/F+G%"},
        {Simbologia::Code128, "AB-1234/x"},
        {Simbologia::Code128, "Zz~ 12345"},
    };
    for (const auto &c : casos) {
        unsigned char padrao[kPadraoCodBar];
        const int modulos = PadraoDe(c.s, c.conteudo, padrao);
        const PartesCodBar p = PartesDe(c.s);
        ASSERT_GT(modulos, 0) << c.conteudo;
        // What is left between start and stop must be whole characters: ten digits in I25 are 5
        // pairs, 4 + 5 * 18 + 5 = 99 modules.
        ASSERT_EQ((modulos - p.inicio - p.fim) % p.caractere, 0) << c.conteudo;
        auto espaco = [&](int m) { return (padrao[m / 8] & (0x80 >> (m % 8))) == 0; };
        // Each step stands at the first module of a part and looks at the one before it. Code 39
        // has a start of 0 modules, so its first step has nothing before it and is skipped.
        for (int fim = p.inicio; fim < modulos - p.fim; fim += p.caractere) {
            if (fim > 0) {
                EXPECT_TRUE(espaco(fim - 1)) << c.conteudo << " module " << fim - 1;
            }
        }
        // The loop stops short of the boundary before the stop pattern, so that one is checked
        // here; for Code 39 it is the symbol's last module.
        EXPECT_TRUE(espaco(modulos - p.fim - 1)) << c.conteudo;
    }
}

// An even run of digits under any Code 128 name is the symbol it always was.
TEST(CodBar, Code128DigitsInPairsAsSetC) {
    unsigned char auto128[kPadraoCodBar], c128[kPadraoCodBar];
    const int n = PadraoDe(Simbologia::Code128, "0099426517", auto128);
    ASSERT_EQ(n, code128c("0099426517", c128));
    // Modules are packed eight to a byte, so the count is rounded up: 90 modules take 12 bytes.
    // Bytes past those are no part of the symbol.
    EXPECT_EQ(0, std::memcmp(auto128, c128, (n + 7) / 8));
}

// The matrix kinds: square, with their finder patterns where they stand,
// and content beyond the largest symbol refused.
TEST(CodBar, MatrixSymbols) {
    Matriz m;
    // The byte 0xE7 is beyond ASCII, so this symbol takes the path that declares ECI 3.
    ASSERT_TRUE(MatrizDe(Simbologia::QRCode,
                         "00020126 Pagamento a\xe7"
                         "ougue",
                         m));
    // 21 modules is the side of the smallest QR Code; it also keeps the finder's coordinates below
    // inside the matrix.
    ASSERT_GE(m.lado, 21);
    ASSERT_EQ(m.modulos.size(), static_cast<size_t>(m.lado * m.lado));
    // A QR finder: a dark ring of 7, a light ring, a dark square of 3.
    auto escuro = [&](int x, int y) { return m.modulos[y * m.lado + x] != 0; };
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(escuro(i, 0) && escuro(0, i) && escuro(i, 6) && escuro(6, i)) << i;
        // The top right finder is mirrored, so its top edge is counted back from the last column.
        EXPECT_TRUE(escuro(m.lado - 1 - i, 0)) << i;
    }
    // (1, 1) lies in the light ring, and (3, 3) is the centre of the dark square that runs from 2
    // to 4.
    EXPECT_FALSE(escuro(1, 1));
    EXPECT_TRUE(escuro(3, 3));
    ASSERT_TRUE(MatrizDe(Simbologia::DataMatrix, "Conta 12345 R$ 10,00", m));
    // A Data Matrix finder: the left column and the bottom row all dark.
    for (int i = 0; i < m.lado; ++i)
        EXPECT_TRUE(escuro(0, i) && escuro(i, m.lado - 1)) << i;
    // 3000 bytes are above the 2331 that DescricaoDe gives for a QR Code, so libzint refuses them.
    EXPECT_FALSE(MatrizDe(Simbologia::QRCode, std::string(3000, 'a'), m));
    EXPECT_FALSE(MatrizDe(Simbologia::DataMatrix, "linha\x01", m));
    EXPECT_FALSE(MatrizDe(Simbologia::QRCode, "", m));
    EXPECT_FALSE(MatrizDe(Simbologia::Code39, "ABC", m));
    // MatrizDe clears its output before it checks anything, so a refusal leaves no trace of the
    // Data Matrix drawn above.
    EXPECT_EQ(m.lado, 0);
}

// A line of blanks alone gives an empty content, which MatrizDe refuses.
TEST(CodBar, MatrixContentIsTheLineWithoutEndBlanks) {
    EXPECT_EQ(ConteudoDoCodigo2D("  a b  "), "a b");
    EXPECT_EQ(ConteudoDoCodigo2D("   "), "");
    EXPECT_EQ(ConteudoDoCodigo2D(""), "");
}

}  // namespace
