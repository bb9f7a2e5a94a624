#include "render/resumo.h"

#include <gtest/gtest.h>

#include <string>

#include "base/teste.h"
#include "render/desenho/avisos.h"
#include "render/opcoes.h"

namespace {

// The summary line itself is held by opcoes_test.cpp with the options.

// --png-pages past the run's last side: said once, naming what was asked
// and whether any image was made.
TEST(Resumo, PaginasPngAlemDaUltima) {
    struct Caso {
        long de, ate, lados;
        const char *mensagens;
    } casos[] = {
        {1, -1, 5, ""},
        {2, 5, 5, ""},
        {7, -1, 5, "Aviso: --png-pages 7- passa da ultima pagina, a 5: nenhuma imagem feita\n"},
        {3, 9, 5, "Aviso: --png-pages 3-9 passa da ultima pagina, a 5: imagens ate ela\n"},
        {6, 6, 5, "Aviso: --png-pages 6 passa da ultima pagina, a 5: nenhuma imagem feita\n"},
    };
    for (const Caso &c : casos) {
        ReiniciaAvisos();
        Opcoes o;
        o.png = "png";
        o.png_de = c.de;
        o.png_ate = c.ate;
        CapturaMensagens([&] {
            AvisaPaginasPng({1, c.lados, 0}, o);
            return 0;
        });
        EXPECT_EQ(MensagensCapturadas(), c.mensagens) << c.de << "-" << c.ate;
    }
    ReiniciaAvisos();
}

// --strict turns a run with warnings but no error into status 1, and no
// other status.
TEST(Resumo, StatusEstrito) {
    Opcoes o;
    EXPECT_EQ(StatusEstrito(0, 3, o), 0);
    o.estrito = true;
    EXPECT_EQ(StatusEstrito(0, 0, o), 0);
    EXPECT_EQ(StatusEstrito(0, 3, o), 1);
    EXPECT_EQ(StatusEstrito(255, 3, o), 255);
}

}  // namespace
