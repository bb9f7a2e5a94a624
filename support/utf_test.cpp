#include "support/utf.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace std::string_literals;

struct Conversao {
    int linha;
    std::string entrada;
    std::string saida;
};

std::string AscUtf(const std::string &s) {
    char dst[5 * 300 + 1];
    char *fim = asc2utf(s.c_str(), dst);
    EXPECT_EQ(*fim, '\0');
    return std::string(dst, fim);
}

std::string AscIso(const std::string &s) {
    char dst[5 * 300 + 1];
    char *fim = asc2iso(s.c_str(), dst);
    EXPECT_EQ(*fim, '\0');
    return std::string(dst, fim);
}

std::string UtfAsc(std::string s, char refs) {
    char dst[300];
    char *fim = utf2asc(s.data(), dst, refs);
    EXPECT_EQ(*fim, '\0');
    return std::string(dst, fim);
}

std::string XmlAsc(std::string s) {
    char dst[300];
    char *fim = xml2asc(s.data(), dst);
    EXPECT_EQ(*fim, '\0');
    return std::string(dst, fim);
}

TEST(Asc2utfTest, Table) {
    const Conversao casos[] = {
        {1, "a<\xE9", "a&#60;\xC3\xA9"},
        {2, "\x80", "\xE2\x82\xAC"},
        {3, "\x81", "\xC2\x81"},
        {4, "\x99", "\xE2\x84\xA2"},
        {5, "\xFF", "\xC3\xBF"},
        {6, "\"&'<>", "&#34;&#38;&#39;&#60;&#62;"},
        {7, "", ""},
        {8, "\x7F\t", "\x7F\t"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE("row " + std::to_string(c.linha));
        EXPECT_EQ(AscUtf(c.entrada), c.saida);
    }
}

TEST(Asc2utfTest, HighBytesFollowWindows1252) {
    iconv_t cd = iconv_open("UTF-8", "CP1252");
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP1252 converter";
    for (int c = 0x80; c <= 0xFF; ++c) {
        SCOPED_TRACE("byte " + std::to_string(c));
        char entrada[1] = {static_cast<char>(c)};
        char saida[8];
        char *in = entrada, *out = saida;
        size_t nin = 1, nout = sizeof saida;
        if (iconv(cd, &in, &nin, &out, &nout) == static_cast<size_t>(-1)) {
            // The five positions Windows-1252 leaves undefined: their own code point.
            EXPECT_TRUE(c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D);
            char esperado[3] = {static_cast<char>(0xC2), static_cast<char>(c), 0};
            EXPECT_EQ(AscUtf(std::string(1, static_cast<char>(c))), esperado);
        } else {
            EXPECT_EQ(AscUtf(std::string(1, static_cast<char>(c))), std::string(saida, out));
        }
    }
    iconv_close(cd);
}

TEST(Asc2isoTest, EscapesOnlyTheXmlSpecialCharacters) {
    EXPECT_EQ(AscIso("a<\xE9"), "a&#60;\xE9");
    EXPECT_EQ(AscIso("\x80\"&'<>"), "\x80&#34;&#38;&#39;&#60;&#62;");
    EXPECT_EQ(AscIso(""), "");
}

TEST(ConversionTest, ResultPointsAtTheEndSoCallersCanAppend) {
    char dst[64];
    char *p = asc2utf("a", dst);
    p = asc2iso("<", p);
    EXPECT_STREQ(dst, "a&#60;");
    EXPECT_EQ(p, dst + 6);
}

TEST(Utf2ascTest, Table) {
    const struct {
        int linha;
        std::string entrada;
        char refs;
        std::string saida;
    } casos[] = {
        {1, "\xC3\xA9", 0, "\xE9\n"},
        {2, "\xE2\x82\xAC", 0, "\x80\n"},
        {3, "\xC4\x80", 0, "\xFF\n"},  // U+0100 is not in the set
        {4, "", 0, "\n"},
        {5, "&#65;x", 1, "Ax\n"},
        {6, "&#65;x", 0, "&#65;x\n"},
        {7, "&#65 junk; rest", 1, "A rest\n"},
        {8, "\xC3\xBF", 0, "\xFF\n"},
        {9, "\xC2\x81", 0, "\x81\n"},
        {10, "\xF0\x82\x82\xAC", 0, "\x80\n"},  // a four-byte form of U+20AC
        {11, "a\xC3\xA9z", 0, "a\xE9z\n"},
        {12, "\xA9", 0, "\xA9\n"},  // a stray continuation byte is copied
        {13, "&#256;&#-1;", 1, "\x00\xFF\n"s},
        {14, "&#65", 1, "&#65\n"},    // no ";"
        {15, "&#;x;", 1, "&#;x;\n"},  // no number before the ";"
        {16, "&#x41;", 1, "&#x41;\n"},
        {17, "&#;&#66;", 1, "&#;B\n"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE("row " + std::to_string(c.linha));
        EXPECT_EQ(UtfAsc(c.entrada, c.refs), c.saida);
    }
}

TEST(Utf2ascTest, SequenceCutShortByTheEndBecomesFF) {
    const std::string cortadas[] = {"\xC3", "\xE2\x82", "\xE2", "\xF0\x80\x82", "\xF0"};
    for (const std::string &s : cortadas) {
        SCOPED_TRACE(s.size());
        // The text ends where the allocation ends, so a read past the zero byte shows.
        auto texto = std::make_unique<char[]>(s.size() + 1);
        std::memcpy(texto.get(), s.c_str(), s.size() + 1);
        char dst[8];
        char *fim = utf2asc(texto.get(), dst, 1);
        EXPECT_EQ(std::string(dst, fim), "\xFF\n");
    }
    EXPECT_EQ(UtfAsc("a\xE2\x82", 0), "a\xFF\n");
}

TEST(Utf2ascTest, DecodedReferenceEndsWithAZeroByteInTheInput) {
    char src[] = "&#66;c";
    char dst[16];
    utf2asc(src, dst, 1);
    EXPECT_STREQ(dst, "Bc\n");
    EXPECT_EQ(src[4], '\0');
    char sem_numero[] = "&#;";
    utf2asc(sem_numero, dst, 1);
    EXPECT_STREQ(sem_numero, "&#;");  // left as it was
}

TEST(Xml2ascTest, Table) {
    const Conversao casos[] = {
        {1, "&#38;amp;", "&#38;"},
        {2, "&#38;quot;", "&#34;"},
        {3, "&#38;apos;", "&#39;"},
        {4, "&#38;lt;", "&#60;"},
        {5, "&#38;gt;", "&#62;"},
        {6, "&#65;", "A"},
        {7, "&#38;", "&"},
        {8, "&#233;", "&#233;"},
        {9, "x&#38;lt;y&#66;z", "x&#60;yBz"},
        {10, "&#6;", "&#6;"},    // one character between "#" and ";"
        {11, "&#ab;", "&#ab;"},  // the first byte not a digit: copied
        {12, "&#6a;", "\x06"},   // a digit first: the number that digit starts
        {13, "&#7 ;x", "\007x"},
        {14, "&#09;", "\t"},
        {15, "&# 7;", "&# 7;"},
        {16, "&#-5;", "&#-5;"},
        {17, "&#x6;", "&#x6;"},
        {18, "& #65;", "& #65;"},
        {19, "&#38;nbsp;", "&nbsp;"},  // not in the table: the reference alone
        {20, "&#3", "&#3"},
        {21, "", ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE("row " + std::to_string(c.linha));
        EXPECT_EQ(XmlAsc(c.entrada), c.saida);
    }
}

TEST(Xml2ascTest, NumericReferenceEndsWithAZeroByteInTheInput) {
    char src[] = "&#65;b";
    char dst[16];
    xml2asc(src, dst);
    EXPECT_STREQ(dst, "Ab");
    EXPECT_EQ(src[4], '\0');
    char um_digito[] = "&#6x;b";
    xml2asc(um_digito, dst);
    EXPECT_STREQ(dst, "\006b");
    EXPECT_EQ(um_digito[4], '\0');
    char copiado[] = "&#x6;";
    xml2asc(copiado, dst);
    EXPECT_STREQ(copiado, "&#x6;");  // left as it was
}

}  // namespace
