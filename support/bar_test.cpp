/*
 * Checks three barcode encoders, which write a text as a bit pattern of bars and spaces and return
 * its length in modules. Two tables drive the accepted and the refused texts, calling the encoder
 * of each row through a function pointer, while Modulos spells patterns out bit by bit where
 * single elements matter. Several tests fill the buffer with 0xCC first, so that bytes the encoder
 * left alone can be told apart.
 */
#include <folimar/bar.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Encoder = int (*)(const char *, unsigned char *);

struct Caso {
    int linha;
    const char *nome;
    Encoder encoder;
    std::string texto;
    int modulos;
    std::vector<unsigned char> bytes;  // pattern bytes, without the zero that follows
};

// The patterns of the symbology standards, byte for byte.
const Caso kCasos[] = {
    {1, "i25", i25, "", 9, {0xAE, 0x80}},
    {2, "i25", i25, "1234", 45, {0xAE, 0x8A, 0xE3, 0xBA, 0x28, 0xE8}},
    {3, "i25", i25, "123", 45, {0xA8, 0xBB, 0xA2, 0x38, 0xAE, 0xE8}},
    {4, "i25", i25, "0123", 45, {0xA8, 0xBB, 0xA2, 0x38, 0xAE, 0xE8}},
    {5, "code128c", code128c, "", 35, {0xD3, 0x99, 0x9B, 0x1D, 0x60}},
    {6, "code128c", code128c, "12", 46, {0xD3, 0x96, 0x72, 0x67, 0x63, 0xAC}},
    {7, "code39", code39, "", 28, {0x96, 0xD2, 0x5B, 0x40}},
    {8, "code39", code39, "A", 42, {0x96, 0xD3, 0x52, 0xC9, 0x6D, 0x00}},
};

TEST(BarTest, WorkedExamplesByteForByte) {
    for (const Caso &c : kCasos) {
        SCOPED_TRACE("row " + std::to_string(c.linha) + ": " + c.nome + " '" + c.texto + "'");
        unsigned char out[300];
        std::memset(out, 0xCC, sizeof out);
        // An i25 pattern takes 9 modules plus 18 for each pair of digits. "123" is padded to
        // "0123", so both give 2 * 18 + 9 = 45.
        ASSERT_EQ(c.encoder(c.texto.c_str(), out), c.modulos);
        EXPECT_EQ(std::vector<unsigned char>(out, out + c.bytes.size()), c.bytes);
        // For code39 "A" the sixth byte is still pattern, zero because it holds only gap modules;
        // the terminating zero is the seventh.
        EXPECT_EQ(out[c.bytes.size()], 0) << "zero byte after the pattern";
        EXPECT_EQ(out[c.bytes.size() + 1], 0xCC) << "nothing written past the zero byte";
    }
}

// Modules of a pattern as "1" for bar and "0" for space.
std::string Modulos(const unsigned char *out, int n) {
    std::string s;
    // Modules run from the top bit down: k = 9 is bit 0x40 of byte 1.
    for (int k = 0; k < n; ++k)
        s += (out[k / 8] & (0x80 >> (k % 8))) ? '1' : '0';
    return s;
}

TEST(BarTest, Code128cChecksumWeightsPairsByPosition) {
    // Pairs 12 (weight 1) and 34 (weight 2): checksum 185, check value 82.
    unsigned char out[300];
    ASSERT_EQ(code128c("1234", out), 57);
    // Start, two pairs and check take 11 modules each and the stop 13, so the check symbol begins
    // at 33. Its value is 185 mod 103 = 82.
    std::string m = Modulos(out, 57);
    EXPECT_EQ(m.substr(0, 11), "11010011100");
    EXPECT_EQ(m.substr(33, 11), "10010011110");  // value 82: widths 1 2 1 2 4 1
    EXPECT_EQ(m.substr(44), "1100011101011");
}

TEST(BarTest, WideElementIsThreeModulesInI25AndTwoInCode39) {
    unsigned char out[300];
    // "00": digit 0 is narrow narrow wide wide narrow, in the bars and in the spaces.
    ASSERT_EQ(i25("00", out), 27);
    EXPECT_EQ(Modulos(out, 27),
              "1010"
              "101011100011100010"
              "11101");
    // "*" is narrow wide narrow narrow wide narrow wide narrow narrow, then the gap.
    ASSERT_EQ(code39("", out), 28);
    // Only the first of the two "*" is compared: six narrow and three wide elements make 12
    // modules, the gap 2.
    EXPECT_EQ(Modulos(out, 14),
              "100101101101"
              "00");
}

TEST(BarTest, AllDigitsAndLettersEncode) {
    unsigned char out[300];
    EXPECT_EQ(i25("0123456789", out), 99);
    EXPECT_EQ(code128c("0099", out), 57);
    EXPECT_EQ(code39("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ*", out), 14 * 39);
}

TEST(BarTest, LongestTextsEncode) {
    unsigned char out[300];
    std::memset(out, 0xCC, sizeof out);
    // 113 pairs give 113 * 18 + 9 = 2043 modules, which fill 256 bytes and put the zero byte at
    // index 256. The 225 digits below gain a leading zero and reach the same length.
    ASSERT_EQ(i25(std::string(226, '7').c_str(), out), 2043);
    EXPECT_EQ(out[256], 0);
    EXPECT_EQ(i25(std::string(225, '7').c_str(), out), 2043);
    EXPECT_EQ(code128c(std::string(254, '5').c_str(), out), 11 * 127 + 35);
    // Refilled because i25 left a zero at index 256, which would hide a zero byte missing from
    // code39.
    std::memset(out, 0xCC, sizeof out);
    ASSERT_EQ(code39(std::string(144, 'Z').c_str(), out), 2044);
    EXPECT_EQ(out[256], 0);
    EXPECT_EQ(out[257], 0xCC);
}

struct Recusa {
    int linha;
    const char *nome;
    Encoder encoder;
    std::string texto;
};

// Row 14 would need 147 symbols of 14 modules, 2058 in all, more than 256 bytes can hold. Row 13
// is the code of 'A' with the top bit set.
const Recusa kRecusas[] = {
    {1, "i25", i25, "12a4"},
    {2, "i25", i25, " 1"},
    {3, "i25", i25, "12-"},
    {4, "i25", i25, std::string(227, '1')},  // 228 digits with the leading "0"
    {5, "i25", i25, std::string(228, '1')},
    {6, "code128c", code128c, "123"},
    {7, "code128c", code128c, "1a"},
    {8, "code128c", code128c, "/:"},  // the bytes around the digits
    {9, "code128c", code128c, std::string(256, '1')},
    {10, "code39", code39, "a"},
    {11, "code39", code39, "A-B"},
    {12, "code39", code39, "A B"},
    {13, "code39", code39, "\xC1"},
    {14, "code39", code39, std::string(145, 'A')},
};

TEST(BarTest, TextsOutsideTheContractAreRefusedWithoutWriting) {
    for (const Recusa &r : kRecusas) {
        SCOPED_TRACE("row " + std::to_string(r.linha) + ": " + r.nome);
        unsigned char out[300];
        std::memset(out, 0xCC, sizeof out);
        EXPECT_EQ(r.encoder(r.texto.c_str(), out), -1);
        // The whole buffer must keep its fill, even for "12a4", whose first pair is valid: a text
        // is refused before the first write.
        EXPECT_EQ(std::vector<unsigned char>(out, out + sizeof out),
                  std::vector<unsigned char>(sizeof out, 0xCC));
    }
}

TEST(BarTest, EachEncodingStartsFromAnEmptyPattern) {
    unsigned char out[300];
    // Leaves a long pattern in the buffer, whose bits must not show through the short one that
    // follows.
    code39(std::string(144, 'W').c_str(), out);
    ASSERT_EQ(i25("", out), 9);
    EXPECT_EQ(out[0], 0xAE);
    EXPECT_EQ(out[1], 0x80);
    EXPECT_EQ(out[2], 0);
}

}  // namespace

namespace {

// The encoders keep nothing between calls: threads encoding different texts
// at once each get their own pattern.
TEST(Bar, EncodersCanRunInSeveralThreadsAtOnce) {
    const char *textos[] = {"0123456789", "12", "ABC*XYZ", "99887766554433221100"};
    std::vector<std::vector<unsigned char>> esperados;
    for (int t = 0; t < 4; ++t) {
        // Both sides start as 257 zero bytes, so whole vectors can be compared although short
        // patterns leave the tail unwritten.
        std::vector<unsigned char> saida(257);
        const int n = t == 2 ? code39(textos[t], saida.data())
                             : (t % 2 == 0 ? i25(textos[t], saida.data())
                                           : code128c(textos[t], saida.data()));
        ASSERT_GT(n, 0);
        esperados.push_back(saida);
    }
    std::vector<std::thread> threads;
    std::vector<int> erros(4, 0);
    for (int t = 0; t < 4; ++t) {
        // Each thread counts in its own element of erros, so no lock is needed; the counts are
        // read after the joins.
        threads.emplace_back([t, &textos, &esperados, &erros] {
            for (int i = 0; i < 2000; ++i) {
                std::vector<unsigned char> saida(257);
                if (t == 2)
                    code39(textos[t], saida.data());
                else if (t % 2 == 0)
                    i25(textos[t], saida.data());
                else
                    code128c(textos[t], saida.data());
                if (saida != esperados[t]) ++erros[t];
            }
        });
    }
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(erros, std::vector<int>(4, 0));
}

}  // namespace
