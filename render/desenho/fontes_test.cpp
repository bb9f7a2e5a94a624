#include "render/desenho/fontes.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// What names the faces' files for a part's record: every one of the eight
// by its file, its size and its revision, so that another build of the
// fonts gives another text; asked twice, the same.
TEST(Fontes, DescricaoNomeiaOsOitoArquivos) {
    const std::string d = DescricaoDasFaces();
    const std::regex linha("Liberation[A-Za-z0-9-]*\\.ttf:[1-9][0-9]*:[1-9][0-9]*\n");
    size_t linhas = 0;
    for (auto it = std::sregex_iterator(d.begin(), d.end(), linha); it != std::sregex_iterator();
         ++it)
        ++linhas;
    EXPECT_EQ(linhas, 8u) << d;
    EXPECT_NE(d.find("LiberationMono-BoldItalic.ttf:"), std::string::npos) << d;
    EXPECT_NE(d.find("LiberationSans-Regular.ttf:"), std::string::npos) << d;
    EXPECT_EQ(DescricaoDasFaces(), d);
    // fontconfig's configuration, loaded by the match, goes back so that a
    // leak checker sees only leaks.
    LiberaBibliotecas();
}

}  // namespace
