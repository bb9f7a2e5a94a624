/*
 * Checks the signature text byte for byte against expected printer sequences and known digests.
 * Fixture tests sign through a writer whose output is captured and read back; the digest, grouping
 * and field functions are called directly, without a stream. The writer's font memory lasts
 * between calls in one test, so call order matters there, and NovoGrupoDeObjetos empties it where
 * the full font selection must be sent again.
 */
#include "output/md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "output/captura_test.h"
#include "output/imp.h"

namespace {

constexpr char kAbc[] = "9001.5098.3cd2.4fb0.d696.3f7d.28e1.7f72";
constexpr char kVazio[] = "d41d.8cd9.8f00.b204.e980.0998.ecf8.427e";  // zero bytes

class Md5 : public ::testing::Test {
  protected:
    // A document started, so the horizontal margin is the document's.
    void SetUp() override {
        InicializaImp(esc);
        ImprimePdf(esc);
        captura.Le();
    }

    std::string Assina(float x, float y, std::string_view fonte, std::string_view atrib,
                       std::string_view dados) {
        md5(esc, x, y, fonte, atrib, dados);
        return captura.Le();
    }

    // Declared before the writer, which is built on captura.saida: members are constructed in this
    // order and destroyed in reverse.
    Captura captura;
    Escritor esc{captura.saida};
};

// One inch is 300 dots: down the page that stays 300 with no margin set, across it 72 dots of
// margin leave 228. Size 10 in the fixed typeface becomes a pitch of 120 / 10 = 12.
TEST_F(Md5, FullSequenceForAFreshGroup) {
    EXPECT_EQ(Assina(1, 1, "C10", "", "abc"),
              std::string("\x1b*p228X\x1b*p300Y\x1b(s0B\x1b(s0S\x1b(s4099t0p12H") + kAbc);
    EXPECT_EQ(esc.ajustes.fonte, "C10");
}

TEST_F(Md5, EmptyDataStillSigns) {
    EXPECT_EQ(Assina(1, 1, "A12", "", ""),
              std::string("\x1b*p228X\x1b*p300Y\x1b(s0B\x1b(s0S\x1b(s16602t1p12V") + kVazio);
}

TEST_F(Md5, DigestOfTheExactBytes) {
    // Bytes past a NUL and high bytes count; no terminator or newline is added.
    const std::string s = Assina(1, 1, "A12", "", std::string_view("a\0b\xff", 4));
    EXPECT_EQ(s.substr(s.size() - 39), "0dd4.df5b.5be5.3b95.66c5.3387.ec9a.7bac");
}

// The rows are one running sequence, each starting from the memory the row before left. C10 to C12
// sends just the pitch, C12 again sends nothing, and C12 to A12 changes the typeface, so the full
// selection goes out.
TEST_F(Md5, FontMemorySendsOnlyWhatChanged) {
    const struct {
        const char *fonte;
        const char *selecao;
    } passos[] = {
        {"C10", "\x1b(s4099t0p12H"},  {"C12", "\x1b(s10H"}, {"C12", ""},
        {"A12", "\x1b(s16602t1p12V"}, {"A10", "\x1b(s10V"}, {"C12", "\x1b(s4099t0p10H"},
    };
    int linha = 0;
    for (const auto &p : passos) {
        ++linha;
        EXPECT_EQ(Assina(1, 1, p.fonte, "", "abc"),
                  std::string("\x1b*p228X\x1b*p300Y\x1b(s0B\x1b(s0S") + p.selecao + kAbc)
            << "step " << linha << " " << p.fonte;
    }
    // An emptied memory (a new group of objects) sends the full selection again.
    NovoGrupoDeObjetos(esc.ajustes);
    EXPECT_NE(Assina(1, 1, "C12", "", "abc").find("\x1b(s4099t0p10H"), std::string::npos);
}

// The margin comes off before the fraction is cut toward zero. 0.2f is slightly more than 0.2, so
// 0.2f * 300 - 72 is just above -12 and gives -11; 0.7f is slightly less than 0.7 and gives 137.
// Rounding the products to float first would give -12 and 138.
TEST_F(Md5, PositionInDotsLessTheMargins) {
    const struct {
        float x, y;
        int margem_y;
        const char *posicao;
    } casos[] = {
        {1, 1, 0, "\x1b*p228X\x1b*p300Y"},      {1, 1, 156, "\x1b*p228X\x1b*p144Y"},
        {0.7f, 0, 0, "\x1b*p137X\x1b*p0Y"},     {0.2f, 0, 0, "\x1b*p-11X\x1b*p0Y"},
        {0.24f, 0.5f, 0, "\x1b*p0X\x1b*p150Y"},
    };
    for (const auto &c : casos) {
        DefineMargemVertical(esc.ajustes, c.margem_y);
        NovoGrupoDeObjetos(esc.ajustes);
        const std::string s = Assina(c.x, c.y, "C10", "", "abc");
        EXPECT_EQ(s.find(c.posicao), 0u) << c.x << "," << c.y << " margemy " << c.margem_y;
    }
}

TEST_F(Md5, AttributesSetWeightAndStyle) {
    const struct {
        const char *atrib;
        const char *sequencia;
    } casos[] = {
        {"", "\x1b(s0B\x1b(s0S"},  {"NI", "\x1b(s3B\x1b(s1S"}, {"xNx", "\x1b(s3B\x1b(s0S"},
        {"I", "\x1b(s0B\x1b(s1S"}, {"ni", "\x1b(s0B\x1b(s0S"},
    };
    for (const auto &c : casos) {
        const std::string s = Assina(1, 1, "C10", c.atrib, "abc");
        // The two position sequences take 7 characters each here, so weight and style are the 10
        // characters from offset 14.
        EXPECT_EQ(s.substr(14, 10), c.sequencia) << "atrib " << c.atrib;
    }
}

// The pitch is 120 divided by the size, rounded to nearest with halves going up: C7 is 17.14 and
// gives 17, C16 is 7.5 and gives 8, C999 is 0.12 and gives 0. A missing, zero or negative size
// gives 10, the pitch of C12.
TEST_F(Md5, PitchOfTheFixedTypeface) {
    const struct {
        const char *fonte;
        int passo;
    } casos[] = {
        {"C5", 24},  {"C6", 20}, {"C7", 17},  {"C8", 15}, {"C9", 13},   {"C10", 12}, {"C11", 11},
        {"C12", 10}, {"C15", 8}, {"C20", 6},  {"C30", 4}, {"C13", 9},   {"C16", 8},  {"C48", 3},
        {"C1", 120}, {"C0", 10}, {"C-5", 10}, {"C", 10},  {"C 9x", 13}, {"C+8", 15}, {"C999", 0},
    };
    for (const auto &c : casos) {
        NovoGrupoDeObjetos(esc.ajustes);
        const std::string s = Assina(1, 1, c.fonte, "", "abc");
        const std::string esperado = "\x1b(s4099t0p" + std::to_string(c.passo) + "H";
        EXPECT_NE(s.find(esperado), std::string::npos) << c.fonte;
    }
}

// The memory compares the text, not the size read from it: A10xy after A10xyz sends the height
// again although both give 10. The font selection would start at offset 24.
TEST_F(Md5, LongFontTextIsRememberedWhole) {
    Assina(1, 1, "A10xyz", "", "abc");
    EXPECT_EQ(esc.ajustes.fonte, "A10xyz");
    EXPECT_EQ(Assina(1, 1, "A10xyz", "", "abc").substr(24), kAbc);  // no font selection
    EXPECT_NE(Assina(1, 1, "A10xy", "", "abc").find("\x1b(s10V"), std::string::npos);
}

std::string Hex(std::string_view dados) {
    unsigned char digest[16];
    DigestoMD5(dados, digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    for (unsigned char b : digest) {
        s += kHex[b >> 4];
        s += kHex[b & 0xF];
    }
    return s;
}

TEST(DigestoMD5, SuiteOfTheStandard) {
    struct Caso {
        const char *dados;
        const char *digest;
    };
    const Caso casos[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(Hex(c.dados), c.digest) << '"' << c.dados << '"';
}

// Padding adds one byte and an 8-byte length: 55 + 9 = 64 fills one block, while 56 needs a
// second; 119 and 120 do the same one block later. Since 7 is odd, the byte pattern repeats after
// 256, so 279 bytes hold a whole cycle.
TEST(DigestoMD5, LengthsAroundTheBlockBoundaries) {
    // Byte i is (7 i + 3) mod 256, every byte value and NUL among them; the
    // tail and its length field fill one block or spill into a second.
    struct Caso {
        size_t tamanho;
        const char *digest;
    };
    const Caso casos[] = {
        {55, "52c0e574e1198de5fe3f8f11440dcb1b"},  {56, "46c9907fc908ee68b1e7b8e71286a518"},
        {57, "1c805dd236c35cab25fcb1bc73802c51"},  {63, "a62f6d59e837867693f042f5b8f5a236"},
        {64, "7160b8fb5e9e4023d549c3971fbaeead"},  {65, "70bd662e7aefbda85a0f7244167b7897"},
        {119, "e84905d4214f4d1ca56c2cdcc152b143"}, {120, "e3eb5a6c8669ea01a8c185b8abc8a5dc"},
        {128, "10b2da1a82f16d99a81a7203fe9f02cb"}, {255, "63bada79fee9101a5abc3841d5de0b11"},
        {279, "63ef5fc665f8290aef0c34855b6efcea"},
    };
    for (const Caso &c : casos) {
        std::string dados;
        for (size_t i = 0; i < c.tamanho; ++i)
            dados += static_cast<char>((i * 7 + 3) % 256);
        EXPECT_EQ(Hex(dados), c.digest) << c.tamanho << " bytes";
    }
}

TEST(Formata, GroupsTheDigitsInPlace) {
    char hex[40];
    // 33 bytes bring the terminating NUL along; the result, 39 characters and its NUL, fills the
    // array exactly.
    std::memcpy(hex, "900150983cd24fb0d6963f7d28e17f72", 33);
    formata(hex);
    EXPECT_STREQ(hex, kAbc);
}

// N drops separators and blanks, then pads with zeros on the left or keeps the last characters:
// 12/3-4 becomes 1234, and width 3 leaves 234. X pads with blanks on the right or keeps the first
// characters. An empty field still returns true.
TEST(Formatav, FieldFormats) {
    const struct {
        const char *formato;
        const char *valor;
        const char *campo;
    } casos[] = {
        {"N8", "1.234,5", "00012345"},
        {"N6", "", "000000"},
        {"N6", "R$ 1,00", "0R$100"},
        {"N3", "12/3-4", "234"},  // more kept characters than the width: the last ones
        {"N2", "7", "07"},
        {"N4", ".12", "0012"},  // a separator before the first kept character
        {"N3", "1.2 ", "012"},
        {"N3", ",./- ", "000"},
        {"N0", "7", ""},
        {"N", "7", ""},
        {"X5", "AB", "AB   "},
        {"X3", "ABCDE", "ABC"},
        {"X2", "", "  "},
        {"X-3", "AB", ""},
        {"-", "ignored", ""},
        {"-9", "ignored", ""},
    };
    for (const auto &c : casos) {
        std::string campo = "[";
        EXPECT_TRUE(formatav(c.formato, c.valor, campo)) << c.formato;
        EXPECT_EQ(campo, std::string("[") + c.campo) << c.formato << " " << c.valor;
    }
}

TEST(Formatav, OtherLettersGiveNoField) {
    for (const char *formato : {"Y5", "n5", "x5", "", " N5"}) {
        std::string campo = "keep";
        EXPECT_FALSE(formatav(formato, "abc", campo)) << "[" << formato << "]";
        EXPECT_EQ(campo, "keep");
    }
}

// A width has two digits: anything wider is 99.
TEST(Formatav, WidthsAreHeldToTwoDigits) {
    // The last width is too large for a signed 64-bit integer and must still end at 99.
    const struct {
        const char *formato;
        std::string campo;
    } casos[] = {
        {"X99", "A" + std::string(98, ' ')},
        {"X100", "A" + std::string(98, ' ')},
        {"X65535", "A" + std::string(98, ' ')},
        {"N120", std::string(98, '0') + "1"},
        {"N99999999999999999999", std::string(98, '0') + "1"},
    };
    for (const auto &c : casos) {
        std::string campo;
        EXPECT_TRUE(formatav(c.formato, c.formato[0] == 'X' ? "A" : "1", campo));
        EXPECT_EQ(campo, c.campo) << c.formato;
    }
}

TEST_F(Md5, Md5vSignsTheJoinedFields) {
    md5v(esc, 1, 1, "C10", "", {"N3", "X2", "-", "-", "-", "-"}, {"7", "A", "x", "y", "z", "w"});
    const std::string juntos = captura.Le();
    // Without this the second signature would leave out the font selection and the two outputs
    // would differ.
    NovoGrupoDeObjetos(esc.ajustes);
    EXPECT_EQ(juntos, Assina(1, 1, "C10", "", "007A "));

    // A field with no format letter adds nothing; a long join is kept whole.
    NovoGrupoDeObjetos(esc.ajustes);
    // The field with format ? is skipped, and the two X99 fields join to 198 characters.
    md5v(esc, 1, 1, "C10", "", {"X99", "?", "X99", "-", "-", "-"}, {"a", "b", "c", "", "", ""});
    const std::string longo = captura.Le();
    NovoGrupoDeObjetos(esc.ajustes);
    EXPECT_EQ(longo,
              Assina(1, 1, "C10", "", "a" + std::string(98, ' ') + "c" + std::string(98, ' ')));
}

}  // namespace
