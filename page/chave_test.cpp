/*
 * Checks the key's coding as a round trip of all 256 byte values and as fixed strings.
 */
#include "page/chave.h"

#include <gtest/gtest.h>

TEST(Chave, EveryByteGoesThroughTheInstructionAndBack) {
    std::string todos;
    for (int c = 0; c < 256; ++c)
        todos += static_cast<char>(c);
    const std::string linha = InstrucaoDeChave(todos);
    // Nothing of the key can end the instruction or the line early.
    EXPECT_EQ(linha.find("?>"), linha.size() - 3);
    EXPECT_EQ(linha.find('\n'), linha.size() - 1);
    // 2 is for "<?" and 5 adds the "?>" and line feed; the slice keeps the separating blank, which
    // DecodificaChave trims.
    const std::string valor =
        linha.substr(2 + kInstrucaoChave.size(), linha.size() - 5 - kInstrucaoChave.size());
    EXPECT_EQ(DecodificaChave(valor), todos);
}

TEST(Chave, Forms) {
    EXPECT_EQ(InstrucaoDeChave("0001234567"), "<?folimar-chave 0001234567?>\n");
    EXPECT_EQ(InstrucaoDeChave(""), "<?folimar-chave?>\n");
    EXPECT_EQ(CodificaChave("../x y"), "..%2Fx%20y");
    // Lower-case hex is read too, though CodificaChave writes upper-case.
    EXPECT_EQ(DecodificaChave(" a%2fb%4 %zz%"), "a/b%4 %zz%");
}
