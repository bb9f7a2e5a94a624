#include "page/pagina.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The names are exact, and each names a paper whose size, in inches, is the
// one a printer has for it.
TEST(Pagina, PaperNamesAndSizes) {
    const struct {
        const char *nome;
        bool existe;
        double largura, altura;  // inches, to the hundredth
    } casos[] = {
        {"CARTA", true, 8.5, 11.0}, {"A4", true, 8.27, 11.69}, {"a4", false, 0, 0},
        {"CARTA ", false, 0, 0},    {"", false, 0, 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const DefPapel *p = AchaPapel(c.nome);
        ASSERT_EQ(p != nullptr, c.existe);
        if (p == nullptr) continue;
        EXPECT_EQ(&DadosDoPapel(p->papel), p);
        EXPECT_NEAR(p->largura / kPontosPorPolegada, c.largura, 0.005);
        EXPECT_NEAR(p->altura / kPontosPorPolegada, c.altura, 0.005);
    }
    EXPECT_EQ(DadosDoPapel(kPapelInicial).nome, "CARTA");
}

TEST(Pagina, BarcodeContentEndsAtItsFirstBlank) {
    const std::pair<const char *, const char *> casos[] = {
        {"123456", "123456"}, {"1234 56", "1234"}, {" 123", ""}, {"", ""}, {"12\t34", "12\t34"},
    };
    for (auto [conteudo, desenhado] : casos)
        EXPECT_EQ(ConteudoDoCodigo(conteudo), desenhado) << conteudo;
}

}  // namespace
