#include "render/contagem.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "base/teste.h"
#include "render/desenho/entrada.h"

namespace {

// The N ranges of --parte cover the stream's sides once, in order, and
// differ by one side at most, for any total, 0 and totals past 2^31 included.
TEST(Contagem, FaixasCobremOsLadosUmaVezEmOrdem) {
    for (const long total : {0L, 1L, 7L, 60L, 100L, 1001L, 3000000000L}) {
        for (const int n : {1, 2, 3, 4, 7, 16, 64}) {
            long seguinte = 0, menor = total, maior = 0;
            for (int k = 1; k <= n; ++k) {
                const Faixa f = FaixaDaParte(total, k, n);
                EXPECT_EQ(f.de, seguinte) << total << " " << k << "/" << n;
                EXPECT_LE(f.de, f.ate);
                menor = std::min(menor, f.ate - f.de);
                maior = std::max(maior, f.ate - f.de);
                seguinte = f.ate;
            }
            EXPECT_EQ(seguinte, total) << total << " /" << n;
            EXPECT_LE(maior - menor, 1) << total << " /" << n;
        }
    }
}

// The first pass counts what the drawing will: sides and documents, the
// size, the digest of every byte; and gives the stream again from its start,
// a copy when it cannot be read twice.
TEST(Contagem, ContaLadosDocumentosTamanhoEDigesto) {
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<pdf>\n<formato>A4</formato>\n"
        "<salta_pagina />\n<!-- <salta_pagina /> -->\n<salta_pagina />\n</pdf>\n";
    const std::string fluxo = doc + doc + doc;
    ArquivosDeTeste arquivos;
    const std::string caminho = arquivos.Novo(fluxo, "contagem_");
    for (const bool arquivo : {true, false}) {
        Entrada e;
        std::string erro;
        ASSERT_TRUE(AbreEntrada(caminho, e, erro)) << erro;
        Contagem c;
        ASSERT_TRUE(ContaParaReler(e, arquivo, true, c, erro)) << erro;
        EXPECT_EQ(c.lados, 6);
        EXPECT_EQ(c.documentos, 3);
        EXPECT_EQ(c.tamanho, fluxo.size());
        EXPECT_EQ(c.md5, "54134a250d25961f30af74b9fbd75c10");  // md5sum of the three
        EXPECT_EQ(c.inicios, (std::vector<long>{0, 2, 4}));
        std::string relido;
        std::string_view bloco;
        while (LeEntrada(e, bloco, erro))
            relido += bloco;
        EXPECT_EQ(erro, "");
        EXPECT_EQ(relido.substr(static_cast<size_t>(c.inicio)), fluxo) << arquivo;
        FechaEntrada(e);
    }
}

}  // namespace
