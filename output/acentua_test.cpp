#include "output/acentua.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Caso {
    const char *entrada;
    const char *esperado;
};

std::string Acentuado(std::string s) {
    acentua(s);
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

TEST(EscapaXml, ReplacesTheFiveReservedCharacters) {
    const Caso casos[] = {
        {"R&D <1>", "R&amp;D &lt;1&gt;"},
        {"\"", "&quot;"},
        {"'", "&apos;"},
        {"&&", "&amp;&amp;"},
        {"<a href='x'>\"y\"</a>", "&lt;a href=&apos;x&apos;&gt;&quot;y&quot;&lt;/a&gt;"},
        {"plain \xE3\x7F\t", "plain \xE3\x7F\t"},
        {"", ""},
    };
    int linha = 0;
    for (const Caso &c : casos) {
        ++linha;
        std::string saida;
        EscapaXml(c.entrada, saida);
        EXPECT_EQ(saida, c.esperado) << "row " << linha << ": " << c.entrada;
    }
}

TEST(EscapaXml, EveryCharacterAtEveryPositionOfLongTexts) {
    // Texts long enough to be searched many bytes at a time: each of the five
    // characters, the control bytes, and a byte of each other value, at every
    // position.
    for (int c = 0; c < 256; ++c) {
        for (size_t tamanho : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 70u}) {
            for (size_t pos = 0; pos < tamanho; ++pos) {
                std::string texto(tamanho, 'x');
                texto[pos] = static_cast<char>(c);
                std::string esperado;
                for (char ch : texto) {
                    switch (ch) {
                        case '"':
                            esperado += "&quot;";
                            break;
                        case '&':
                            esperado += "&amp;";
                            break;
                        case '\'':
                            esperado += "&apos;";
                            break;
                        case '<':
                            esperado += "&lt;";
                            break;
                        case '>':
                            esperado += "&gt;";
                            break;
                        default:
                            // A control byte but the tab is a blank.
                            esperado += ch >= 0x01 && ch <= 0x1F && ch != '\t' ? ' ' : ch;
                    }
                }
                std::string saida;
                EscapaXml(texto, saida);
                ASSERT_EQ(saida, esperado) << "byte " << c << " at " << pos << " of " << tamanho;
            }
        }
    }
}

// A control byte in a text (an ESC from the spool, say) would start a
// printer sequence in a stream a printer reads, and no XML parser takes it.
TEST(EscapaXml, ControlBytesBecomeBlanksTabAndDeleteStay) {
    const Caso casos[] = {
        {"\x1b(s3B\x1b*p100X", " (s3B *p100X"},
        {"\x01\x08\x0b\x0c\x0e\x1f", "      "},
        {"a\tb", "a\tb"},
        {"\x7f\x80\x9b", "\x7f\x80\x9b"},
        {"\x1b<&", " &lt;&amp;"},
        {"0123456789abcdef\x1b", "0123456789abcdef "},
    };
    for (const Caso &c : casos) {
        std::string saida;
        EscapaXml(c.entrada, saida);
        EXPECT_EQ(saida, c.esperado) << c.entrada;
        std::string ate_nulo(kMaiorEntidade * std::string_view(c.entrada).size(), '-');
        bool inteiro = false;
        ate_nulo.resize(EscapaXmlEmAteNulo(c.entrada, ate_nulo.data(), inteiro));
        EXPECT_EQ(ate_nulo, c.esperado) << c.entrada;
    }
}

TEST(EscapaXml, AppendsToWhatIsThere) {
    std::string saida = "<buf>";
    EscapaXml("a<b", saida);
    EXPECT_EQ(saida, "<buf>a&lt;b");
}

TEST(EscapaXml, NulVariantStopsAtTheFirstNulByte) {
    using namespace std::string_literals;
    struct Caso {
        std::string texto;
        std::string esperado;
        bool inteiro;
    };
    const Caso casos[] = {
        {"", "", true},
        {"a<b", "a&lt;b", true},
        {"ab\0c"s, "ab", false},
        {"\0"s, "", false},
        {"&\0<"s, "&amp;", false},
        // past the first 16 bytes, and in them
        {"0123456789abcdefgh\0i"s, "0123456789abcdefgh", false},
        {"0123456\0"s + "789abcdefgh", "0123456", false},
        {"0123456789abcdef>", "0123456789abcdef&gt;", true},
    };
    for (const Caso &c : casos) {
        std::string saida(kMaiorEntidade * c.texto.size(), '-');
        bool inteiro = !c.inteiro;
        saida.resize(EscapaXmlEmAteNulo(c.texto, saida.data(), inteiro));
        EXPECT_EQ(inteiro, c.inteiro) << c.esperado;
        EXPECT_EQ(saida, c.esperado);
    }
}

}  // namespace
