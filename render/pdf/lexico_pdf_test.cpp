#include "render/pdf/lexico_pdf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A value written back in one line, to compare what was read.
std::string Mostra(const Valor &v) {
    switch (v.tipo) {
        case Valor::Tipo::Atomo:
        case Valor::Tipo::Nome:
            return v.texto;
        case Valor::Tipo::Ref:
            return std::to_string(v.ref) + "R";
        case Valor::Tipo::Lista:
        case Valor::Tipo::Dicionario: {
            std::string s = v.tipo == Valor::Tipo::Lista ? "[" : "<<";
            for (size_t i = 0; i < v.itens.size(); ++i)
                s += (i > 0 ? " " : "") + Mostra(v.itens[i]);
            return s + (v.tipo == Valor::Tipo::Lista ? "]" : ">>");
        }
    }
    return "";
}

struct Caso {
    const char *entrada;
    const char *lido;  // nullptr: refused
    size_t depois;     // where the reader stands after it
};

TEST(LexicoPdf, TokensEBytesRuins) {
    const std::vector<Caso> casos = {
        {"/Name", "/Name", 5},
        {"/A#42 x", "/A#42", 5},
        {"  % a comment\n 12", "12", 17},
        {"-3.5", "-3.5", 4},
        {"+7", "+7", 2},
        {"true", "true", 4},
        {"(a (b) \\) c)", "(a (b) \\) c)", 12},
        {"<48 65 6c>", "<48 65 6c>", 10},
        {"12 0 R", "12R", 6},
        {"12 0 obj", "12", 2},                   // a number, not a reference
        {"12 -1 R", "12", 2},                    // the generation is a whole number
        {"1.5 0 R", "1.5", 3},                   // so is the object's
        {"4294967297 0 R", "4294967297R", 14},   // ten digits: past 32 bits
        {"42949672970 0 R", "42949672970", 11},  // eleven: no object number
        {"[1 /A [2] (x)]", "[1 /A [2] (x)]", 14},
        {"<< /K 1 /K 2 /L [3 0 R] >>", "<</K 1 /K 2 /L [3R]>>", 26},
        {"[]", "[]", 2},
        // Bytes no value starts with, and values that break the grammar.
        {")", nullptr, 0},
        {"{", nullptr, 0},
        {">", nullptr, 0},
        {"]", nullptr, 0},
        {"<4G>", nullptr, 0},
        {"1.2.3", nullptr, 0},
        {"abc", nullptr, 0},
        {"--1", nullptr, 0},
        {"<< 1 2 >>", nullptr, 0},  // a key is a name
        {"<< /A >>", nullptr, 0},
    };
    for (const Caso &c : casos) {
        Analisador a(c.entrada, true);
        Valor v;
        const bool ok = a.LeValor(v);
        EXPECT_EQ(ok, c.lido != nullptr) << c.entrada;
        EXPECT_FALSE(a.Curto()) << c.entrada;
        if (!ok || c.lido == nullptr) continue;
        EXPECT_EQ(Mostra(v), c.lido) << c.entrada;
        EXPECT_EQ(a.Posicao(), c.depois) << c.entrada;
    }
}

TEST(LexicoPdf, JanelaCurtaPedeOutra) {
    // Each cut before the value's end: short, unless the window is the
    // whole file, where it is damage.
    const std::string inteiro = "<< /Type /Page /Kids [1 0 R 2 0 R] /T (a(b)c) /H <0a> >>";
    for (size_t n = 1; n < inteiro.size(); ++n) {
        Valor v;
        Analisador curto(std::string_view(inteiro).substr(0, n), false);
        EXPECT_FALSE(curto.LeValor(v)) << n;
        EXPECT_TRUE(curto.Curto()) << n;
        Analisador fim(std::string_view(inteiro).substr(0, n), true);
        EXPECT_FALSE(fim.LeValor(v)) << n;
        EXPECT_FALSE(fim.Curto()) << n;
    }
    // A reference cut after its number is not taken for a number.
    Analisador a("12 0", false);
    Valor v;
    EXPECT_FALSE(a.LeValor(v));
    EXPECT_TRUE(a.Curto());
}

TEST(LexicoPdf, ProfundidadeLimitada) {
    Valor v;
    const std::string listas = std::string(66, '[') + std::string(66, ']');
    Analisador raso(std::string_view(listas).substr(1, 130), true);  // 65 levels: 0 .. 64
    EXPECT_TRUE(raso.LeValor(v));
    Analisador fundo(listas, true);
    EXPECT_FALSE(fundo.LeValor(v));
    const std::string abertas(100000, '[');
    Analisador sem_fim(abertas, true);
    EXPECT_FALSE(sem_fim.LeValor(v));
}

TEST(LexicoPdf, KidsColetadosForaDoValor) {
    std::vector<uint32_t> kids;
    Analisador a("<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /Kids [7 0 R] >>", true);
    a.ColetaKids(&kids);
    Valor v;
    ASSERT_TRUE(a.LeValor(v));
    EXPECT_EQ(kids, std::vector<uint32_t>{7});  // the last /Kids counts
    EXPECT_EQ(Mostra(*Chave(v, "Kids")), "[]");
    long n = 0;
    EXPECT_TRUE(Inteiro(Chave(v, "Count"), n));
    EXPECT_EQ(n, 2);
    // A kid that is no reference to a possible object is damage.
    for (const char *ruim : {"<< /Kids [3] >>", "<< /Kids [0 0 R] >>", "<< /Kids 3 0 R >>",
                             "<< /Kids [2000000000 0 R] >>"}) {
        Analisador b(ruim, true);
        b.ColetaKids(&kids);
        EXPECT_FALSE(b.LeValor(v)) << ruim;
    }
    // Deeper /Kids are values as any other.
    Analisador c("<< /A << /Kids [1] >> >>", true);
    c.ColetaKids(&kids);
    EXPECT_TRUE(c.LeValor(v));
}

TEST(LexicoPdf, NomesTextosENumeros) {
    EXPECT_EQ(NomeLido("/A#42#4"), "AB#4");
    EXPECT_EQ(NomeLido("/Ki#64s"), "Kids");
    EXPECT_EQ(TextoLiteral("(a\\(b\\)\\n\\101\\7x\\\nz)"), std::string("a(b)\nA\7xz"));
    Valor v;
    v.texto = "+12";
    long n = 0;
    EXPECT_TRUE(Inteiro(&v, n));
    EXPECT_EQ(n, 12);
    for (const char *ruim : {"-1", "1.0", "+", "1234567890123456"}) {
        v.texto = ruim;
        EXPECT_FALSE(Inteiro(&v, n)) << ruim;
    }
}

}  // namespace
