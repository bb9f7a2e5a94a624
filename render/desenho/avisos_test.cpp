#include "render/desenho/avisos.h"

#include <gtest/gtest.h>

#include <string>

#include "base/teste.h"

namespace {

// The first few warnings of a kind are written, the rest only counted; the
// counted kinds are written once each, with their counts.
TEST(Avisos, PoucosDeCadaTipoEscritosOsDemaisContados) {
    ReiniciaAvisos();
    CapturaMensagens([] {
        for (int i = 1; i <= 7; ++i)
            Aviso("fonte", "fonte " + std::to_string(i));
        Aviso("imagem", "imagem 1");
        AvisoContado("elemento desconhecido <x>");
        AvisoContado("elemento desconhecido <x>");
        EscreveAvisosContados();
        return 0;
    });
    EXPECT_EQ(MensagensCapturadas(),
              "Aviso: fonte 1\nAviso: fonte 2\nAviso: fonte 3\nAviso: fonte 4\n"
              "Aviso: fonte 5\nAviso: os proximos avisos deste tipo serao apenas contados\n"
              "Aviso: imagem 1\nAviso: elemento desconhecido <x> (2 vezes)\n");
    EXPECT_EQ(TotalAvisos(), 10);
    ReiniciaAvisos();
}

// What workers record and the run replays, in the stream's order, is what
// one process would write and count, the warnings past the first few of a
// kind split across workers included.
TEST(Avisos, RegistrosDosTrabalhadoresReproduzemUmProcesso) {
    const auto trabalho = [](int de, int ate) {
        for (int i = de; i <= ate; ++i)
            Aviso("fonte", "lado " + std::to_string(i) + "\ttab\\barra\nlinha");
        AvisoContado("elemento desconhecido <y>");
    };
    ReiniciaAvisos();
    const std::string um = CapturaMensagens([&] {
        trabalho(1, 4);
        trabalho(5, 9);
        EscreveAvisosContados();
        return MensagensCapturadas();
    });
    const long total_um = TotalAvisos();

    std::string registros[2];
    const int faixas[2][2] = {{1, 4}, {5, 9}};
    for (int t = 0; t < 2; ++t) {
        ReiniciaAvisos();
        GravaAvisos();
        CapturaMensagens([&] {
            trabalho(faixas[t][0], faixas[t][1]);
            return 0;
        });
        EXPECT_EQ(MensagensCapturadas(), "") << "a worker writes nothing itself";
        registros[t] = AvisosGravados();
    }
    ReiniciaAvisos();
    const std::string reproduzido = CapturaMensagens([&] {
        EXPECT_TRUE(ReproduzAvisos(registros[0]));
        EXPECT_TRUE(ReproduzAvisos(registros[1]));
        EscreveAvisosContados();
        return MensagensCapturadas();
    });
    EXPECT_EQ(reproduzido, um);
    EXPECT_EQ(TotalAvisos(), total_um);
    ReiniciaAvisos();
}

TEST(Avisos, RegistroMalFeitoRecusado) {
    for (const char *r : {"a\tsem fim", "x\ttipo\t1\n", "t\ttipo\tmuitos\n", "t\ttipo\t-1\n",
                          "ab\ttipo\t1\n", "c\tsem tab\n"}) {
        ReiniciaAvisos();
        EXPECT_FALSE(ReproduzAvisos(r)) << r;
    }
    ReiniciaAvisos();
}

// A part drops the warnings of the sides another part draws; --quiet counts
// without writing.
TEST(Avisos, ForaDaParteNadaSilencioSoConta) {
    ReiniciaAvisos();
    CapturaMensagens([] {
        AvisosForaDaParte(true);
        Aviso("fonte", "de outra parte");
        AvisoContado("de outra parte");
        AvisosForaDaParte(false);
        SilenciaAvisos(true);
        Aviso("fonte", "calado");
        EscreveAvisosContados();
        return 0;
    });
    EXPECT_EQ(MensagensCapturadas(), "");
    EXPECT_EQ(TotalAvisos(), 1);
    ReiniciaAvisos();
}

}  // namespace
