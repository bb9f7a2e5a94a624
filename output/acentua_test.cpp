#include "output/acentua.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Caso {
    const char *entrada;
    const char *esperado;
};

std::string Acentuado(std::string s) {
    Buffer rascunho;
    acentua(s, rascunho);
    return s;
}

TEST(Acentua, EveryCombinationOfTheTable) {
    const Caso casos[] = {
        {"\\'A", "\xC1"}, {"\\'E", "\xC9"}, {"\\'I", "\xCD"}, {"\\'O", "\xD3"}, {"\\'U", "\xDA"},
        {"\\'a", "\xE1"}, {"\\'e", "\xE9"}, {"\\'i", "\xED"}, {"\\'o", "\xF3"}, {"\\'u", "\xFA"},
        {"\\`A", "\xC0"}, {"\\`a", "\xE0"}, {"\\^A", "\xC2"}, {"\\^E", "\xCA"}, {"\\^O", "\xD4"},
        {"\\^a", "\xE2"}, {"\\^e", "\xEA"}, {"\\^o", "\xF4"}, {"\\~A", "\xC3"}, {"\\~O", "\xD5"},
        {"\\~a", "\xE3"}, {"\\~o", "\xF5"}, {"\\,C", "\xC7"}, {"\\,c", "\xE7"}, {"\\-a", "\xAA"},
        {"\\-o", "\xBA"},
    };
    int linha = 0;
    for (const Caso &c : casos) {
        ++linha;
        EXPECT_EQ(Acentuado(c.entrada), c.esperado) << "row " << linha << ": " << c.entrada;
    }
}

TEST(Acentua, OddEscapesAndPlainText) {
    const Caso casos[] = {
        {"S\\~ao", "S\xE3o"},
        {"A\\,C\\~AO", "A\xC7\xC3O"},
        {"1\\-a", "1\xAA"},
        {"\\-A", "A"},  // mark and letter not in the table: the bare letter
        {"\\'y", "y"},  // no acute Y
        {"\\`e", "e"},  // grave only on A
        {"\\~n", "n"},  // no tilde on N
        {"\\'x", "x"},
        {"\\q", "q"},        // not a mark: the backslash vanishes
        {"\\\\", "\\"},      // a doubled backslash gives one
        {"\\\\'a", "\\'a"},  // ...which starts no escape
        {"abc\\", "abc"},    // trailing backslash dropped
        {"abc\\'", "abc"},   // backslash and mark at the end dropped
        {"\\", ""},
        {"\\'&", "&"},  // an escape never makes an entity
        {"sem escape", "sem escape"},
        {"", ""},
        {"\xE9\x80\x01", "\xE9\x80\x01"},  // high and control bytes pass
    };
    int linha = 0;
    for (const Caso &c : casos) {
        ++linha;
        EXPECT_EQ(Acentuado(c.entrada), c.esperado) << "row " << linha << ": " << c.entrada;
    }
}

TEST(Acentua, LongTextIsKeptWhole) {
    std::string entrada;
    std::string esperado;
    for (int i = 0; i < 400; ++i) {
        entrada += "a\\~o";
        esperado += "a\xF5";
    }
    EXPECT_EQ(Acentuado(entrada), esperado);
}

// One scratch buffer serves text after text: what a longer text left in it,
// or bytes a caller had put there, never reach the next one.
TEST(Acentua, ScratchBufferReusedAcrossTexts) {
    Buffer rascunho;
    AnexaBuffer(rascunho, "restos");
    std::string longo(70000, 'x');
    longo += "\\'e";
    acentua(longo, rascunho);
    EXPECT_EQ(longo, std::string(70000, 'x') + "\xE9");
    for (const Caso &c : {Caso{"a\\~o", "a\xF5"}, Caso{"\\", ""}, Caso{"S\\~ao", "S\xE3o"}}) {
        std::string s = c.entrada;
        acentua(s, rascunho);
        EXPECT_EQ(s, c.esperado) << c.entrada;
    }
}

TEST(Acentua, EscapesAtEveryPositionOfLongTexts) {
    // Plain runs are moved in blocks of sixteen: an escape, or the end of the
    // text, at any offset must neither lose nor repeat a byte around it.
    const Caso escapes[] = {{"\\'e", "\xE9"}, {"\\\\", "\\"}, {"\\q", "q"}};
    for (size_t tamanho = 0; tamanho < 48; ++tamanho) {
        std::string base;
        for (size_t i = 0; i < tamanho; ++i)
            base += static_cast<char>('A' + i % 26);
        for (size_t onde = 0; onde <= tamanho; ++onde) {
            for (const Caso &e : escapes) {
                const std::string entrada = base.substr(0, onde) + e.entrada + base.substr(onde);
                const std::string esperado = base.substr(0, onde) + e.esperado + base.substr(onde);
                ASSERT_EQ(Acentuado(entrada), esperado) << entrada;
            }
            // Cut off at the end, the escape is dropped.
            ASSERT_EQ(Acentuado(base.substr(0, onde) + "\\'"), base.substr(0, onde));
        }
    }
}

// The vector form against the portable one, for texts of every length up to
// four blocks read from every offset of a buffer: an escape, a lone mark, a
// doubled or trailing backslash at every position, over plain bytes.
TEST(Acentua, VectorFormMatchesThePortableOne) {
#ifdef __SSE2__
    const std::string pedacos[] = {"\\'a", "\\", "\\~", "\\,c", "\\\\", "\\x", "\\-o", "\\^"};
    constexpr std::string_view kBytes = "abc\xe9 <&Z";
    Buffer rascunho;
    std::string fundo;
    for (int i = 0; i < 80; ++i)
        fundo += kBytes[i % kBytes.size()];
    for (size_t n = 0; n <= 64; ++n) {
        for (size_t k = 0; k <= n; ++k) {
            for (const std::string &p : pedacos) {
                for (size_t deslocado : {size_t{0}, size_t{1}, size_t{7}, size_t{15}}) {
                    std::string base = fundo.substr(0, deslocado + n);
                    base.replace(deslocado + k, std::min(p.size(), n - k), p);
                    base.resize(deslocado + n);
                    std::string a = base.substr(deslocado);
                    std::string b = a;
                    AcentuaPortatil(a, rascunho);
                    AcentuaVetorial(b, rascunho);
                    ASSERT_EQ(a, b) << "length " << n << " at " << k << " piece " << p;
                }
            }
        }
    }
#else
    GTEST_SKIP() << "no vector form on this processor";
#endif
}

}  // namespace
