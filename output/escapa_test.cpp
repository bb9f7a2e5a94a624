#include "output/escapa.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Caso {
    const char *entrada;
    const char *esperado;
};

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

// The vector form against the portable one, for texts of every length up to
// four blocks at every offset of a buffer, each reserved character, a
// control byte and a NUL at every position, with and without stopping at the
// NUL. The destination is exactly as large as promised, with guard bytes
// after it that neither form may touch.
TEST(EscapaXml, VectorFormMatchesThePortableOne) {
#ifdef __SSE2__
    const char especiais[] = {'"', '&', '\'', '<', '>', '\x1b', '\0', '\t', 'a', '\x7f'};
    constexpr std::string_view kBytes = "abc\xe9 xyzQ";
    std::string fundo;
    for (int i = 0; i < 96; ++i)
        fundo += kBytes[i % kBytes.size()];
    for (size_t n = 0; n <= 64; ++n) {
        for (size_t k = 0; k <= n; ++k) {
            for (char e : especiais) {
                for (size_t deslocado : {size_t{0}, size_t{3}, size_t{15}}) {
                    std::string buffer = fundo.substr(0, deslocado + n);
                    if (k < n) buffer[deslocado + k] = e;
                    // Every byte special from k on: the widest output.
                    std::string cheio = buffer;
                    for (size_t i = deslocado + k; i < deslocado + n; ++i)
                        cheio[i] = e;
                    for (const std::string *b : {&buffer, &cheio}) {
                        const std::string_view texto(b->data() + deslocado, n);
                        for (bool ate_nulo : {false, true}) {
                            std::vector<char> a(kMaiorEntidade * n + 16, '#');
                            std::vector<char> v(kMaiorEntidade * n + 16, '#');
                            size_t lido_a = 99, lido_v = 99;
                            const size_t na = EscapaXmlPortatil(texto, a.data(), ate_nulo, lido_a);
                            const size_t nv = EscapaXmlVetorial(texto, v.data(), ate_nulo, lido_v);
                            ASSERT_EQ(std::string(a.data(), na), std::string(v.data(), nv))
                                << "length " << n << " at " << k << " byte " << int(e);
                            ASSERT_EQ(lido_a, lido_v);
                            for (size_t g = kMaiorEntidade * n; g < v.size(); ++g)
                                ASSERT_EQ(v[g], '#') << "wrote past the room, length " << n;
                        }
                    }
                }
            }
        }
    }
#else
    GTEST_SKIP() << "no vector form on this processor";
#endif
}

}  // namespace
