#include <folimar/utf.h>

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdint>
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

namespace {

// utf2iso over a whole text in one call, or in pieces of `pedaco` bytes, each
// call handed what the one before left unused.
std::string UtfIso(const std::string &s, utf2iso_conta &conta, size_t pedaco = 0) {
    std::string saida(s.size(), '\0');
    size_t feito = 0, o = 0;
    if (pedaco == 0) pedaco = s.size() + 1;
    while (feito < s.size() || feito == 0) {
        const size_t n = std::min(pedaco, s.size() - feito);
        const bool fim = feito + n == s.size();
        size_t escritos = 0;
        const size_t usado = utf2iso(s.data() + feito, n, fim, saida.data() + o, &escritos, &conta);
        o += escritos;
        feito += usado;
        if (fim && usado == n) break;
        if (usado == 0 && n == pedaco) pedaco *= 2;  // a sequence longer than the piece
    }
    saida.resize(o);
    return saida;
}

std::string Utf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

}  // namespace

// Every code point: up to U+00FF its byte, as iconv gives it, above it "?".
TEST(Utf2isoTest, EveryCodePointAgainstIconv) {
    iconv_t cd = iconv_open("ISO-8859-1", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no ISO-8859-1 converter";
    for (uint32_t cp = 0; cp <= 0x10FFFF; cp += cp < 0x3000 ? 1 : 97) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string u = Utf8(cp);
        utf2iso_conta conta{};
        const std::string r = UtfIso(u, conta);
        char saida[8];
        char *in = const_cast<char *>(u.data());
        char *out = saida;
        size_t nin = u.size(), nout = sizeof saida;
        // glibc drops a few characters without an error (tag characters):
        // they have no byte either.
        const bool tem =
            iconv(cd, &in, &nin, &out, &nout) != static_cast<size_t>(-1) && out != saida;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(r, tem ? std::string(saida, out) : "?") << std::hex << cp;
        ASSERT_EQ(conta.trocados, tem ? 0u : 1u) << std::hex << cp;
        ASSERT_EQ(conta.sequencias, cp < 0x80 ? 0u : 1u) << std::hex << cp;
    }
    iconv_close(cd);
}

TEST(Utf2isoTest, BytesThatAreNoUtf8AreCopied) {
    const Conversao casos[] = {
        {1, "caf\xE9", "caf\xE9"},  // ISO-8859-1 already
        {2, "\xC3", "\xC3"},        // cut by the end of the text
        {3, "\xC3\xA9\xC3", "\xE9\xC3"},
        {4, "\xC0\xAF", "\xC0\xAF"},                  // overlong
        {5, "\xE0\x80\xAF", "\xE0\x80\xAF"},          // overlong
        {6, "\xED\xA0\x80", "\xED\xA0\x80"},          // a surrogate
        {7, "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},  // above U+10FFFF
        {8, "\x80\xBF", "\x80\xBF"},                  // stray continuation bytes
        {9, "a\0b\xC3\xA7"s, "a\0b\xE7"s},            // NUL is a byte like any other
    };
    for (const auto &c : casos) {
        SCOPED_TRACE("row " + std::to_string(c.linha));
        utf2iso_conta conta{};
        EXPECT_EQ(UtfIso(c.entrada, conta), c.saida);
    }
    utf2iso_conta conta{};
    UtfIso("\xC3\xA9\xE2\x82\xAC\xFF", conta);
    EXPECT_EQ(conta.sequencias, 2u);
    EXPECT_EQ(conta.trocados, 1u);
    EXPECT_EQ(conta.invalidos, 1u);
}

// Read in pieces of any size, a sequence cut between two pieces comes out
// whole: the call leaves it for the next one.
TEST(Utf2isoTest, PiecesOfEverySizeGiveTheSameText) {
    const std::string texto =
        "Sa\xC3\xBA"
        "de \xE2\x82\xAC 10 \xF0\x9F\x98\x80 a\xC3\xA7\xC3\xA3o\xC3";
    utf2iso_conta inteiro{};
    const std::string esperado = UtfIso(texto, inteiro);
    EXPECT_EQ(esperado,
              "Sa\xFA"
              "de ? 10 ? a\xE7\xE3o\xC3");
    for (size_t pedaco = 1; pedaco <= texto.size(); ++pedaco) {
        SCOPED_TRACE("piece " + std::to_string(pedaco));
        utf2iso_conta conta{};
        EXPECT_EQ(UtfIso(texto, conta, pedaco), esperado);
        EXPECT_EQ(conta.sequencias, inteiro.sequencias);
        EXPECT_EQ(conta.trocados, inteiro.trocados);
    }
}

// utf2win: every code point that Windows-1252 has above U+00FF is its byte
// 0x80 to 0x9F, as iconv gives it; U+0080 to U+009F and what the set lacks
// is "?"; below U+0100 utf2iso's byte otherwise.
TEST(Utf2winTest, EveryCodePointAgainstIconv) {
    iconv_t cd = iconv_open("CP1252", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP1252 converter";
    for (uint32_t cp = 0; cp <= 0x10FFFF; cp += cp < 0x3000 ? 1 : 97) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string u = Utf8(cp);
        char r[8];
        size_t escritos = 0;
        utf2iso_conta conta{};
        ASSERT_EQ(utf2win(u.data(), u.size(), 1, r, &escritos, &conta), u.size());
        char saida[8];
        char *in = const_cast<char *>(u.data());
        char *out = saida;
        size_t nin = u.size(), nout = sizeof saida;
        // glibc's CP1252 takes the C1 controls and the five undefined
        // positions as their bytes; the 8-bit set has U+0081, U+008D,
        // U+008F, U+0090, U+009D at those, and nothing for the other C1s.
        const bool c1 = cp >= 0x80 && cp <= 0x9F;
        const bool indefinido = cp == 0x81 || cp == 0x8D || cp == 0x8F || cp == 0x90 || cp == 0x9D;
        const bool tem =
            c1 ? indefinido
               : iconv(cd, &in, &nin, &out, &nout) != static_cast<size_t>(-1) && out != saida;
        if (c1 && indefinido) saida[0] = static_cast<char>(cp), out = saida + 1;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(std::string(r, escritos), tem ? std::string(saida, out) : "?") << std::hex << cp;
        ASSERT_EQ(conta.trocados, tem ? 0u : 1u) << std::hex << cp;
        ASSERT_EQ(uni2asc(cp), tem ? static_cast<unsigned char>(saida[0]) : -1) << std::hex << cp;
    }
    iconv_close(cd);
}
