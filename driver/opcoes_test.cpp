/*
 * Checks the option parser against a table of command lines, and the help text for the names and
 * forms it has to mention. Each row goes through a helper that builds an argv, calls the parser
 * and hands back its result, which is then compared with the row's columns. The action and the
 * error message are compared for every row, the flags and files only where a run would follow.
 */
#include "driver/opcoes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/teste.h"

namespace {

struct Caso {
    std::vector<std::string> linha;  // after the program name
    Acao acao;
    bool utf8;
    bool quieto;
    std::vector<std::string> arquivos;  // what the form sees after the program name
    std::string erro;
};

// The options keep pointers into the command line: it outlives the call.
Opcoes Le(const std::vector<std::string> &linha) {
    // Each call replaces the stored command line, and the pointers in the result of the call
    // before go with it: finish with one result before asking for the next.
    static std::optional<LinhaDeComando> guardada;
    guardada.emplace("folimar", linha);
    return LeOpcoes(guardada->argc(), guardada->argv.data());
}

const Acao C = Acao::Converte;
const Acao V = Acao::Verifica;
const Acao E = Acao::Erro;

// Every form the converter took before options existed keeps its files, and
// the options come off the front only.
const Caso kCasos[] = {
    {{}, C, false, false, {}, ""},
    {{"spool", "fmt"}, C, false, false, {"spool", "fmt"}, ""},
    {{"spool", "fmt", "1"}, C, false, false, {"spool", "fmt", "1"}, ""},
    {{"-", "fmt", "saida.xml"}, C, false, false, {"-", "fmt", "saida.xml"}, ""},
    {{"s", "a", "b", "c", "d"}, C, false, false, {"s", "a", "b", "c", "d"}, ""},
    {{"-x", "fmt"}, C, false, false, {"-x", "fmt"}, ""},
    {{"--utf8", "spool", "fmt"}, C, true, false, {"spool", "fmt"}, ""},
    {{"--quiet", "--utf8", "s", "f"}, C, true, true, {"s", "f"}, ""},
    {{"--check", "fmt"}, V, false, false, {"fmt"}, ""},
    {{"--utf8", "--check", "fmt", "s"}, V, true, false, {"fmt", "s"}, ""},
    {{"--", "--spool", "fmt"}, C, false, false, {"--spool", "fmt"}, ""},
    {{"--quiet", "--", "-", "fmt", "--saida"}, C, false, true, {"-", "fmt", "--saida"}, ""},
    {{"--help", "spool", "fmt"}, Acao::Ajuda, false, false, {}, ""},
    {{"--version"}, Acao::Versao, false, false, {}, ""},
    {{"--utf"}, E, false, false, {}, "Opcao desconhecida [--utf]; veja folimar --help\n"},
    {{"--check=fmt"},
     E,
     false,
     false,
     {},
     "Opcao desconhecida [--check=fmt]; veja folimar --help\n"},
    {{"spool", "fmt", "--help"},
     E,
     false,
     false,
     {},
     "Opcao fora do lugar [--help]: as opcoes vem antes dos arquivos (-- antes de um nome que "
     "comeca por -)\n"},
};

TEST(LeOpcoes, TabelaDeLinhasDeComando) {
    int n = 0;
    for (const Caso &c : kCasos) {
        SCOPED_TRACE("caso " + std::to_string(n++));
        Opcoes o = Le(c.linha);
        EXPECT_EQ(o.acao, c.acao);
        EXPECT_EQ(o.erro, c.erro);
        // Help, version and errors end the parsing early, so the flags and files in those rows are
        // only fillers: "--help spool fmt" lists no files because the parser returns before it
        // reaches them.
        if (c.acao != C && c.acao != V) continue;
        EXPECT_EQ(o.utf8, c.utf8);
        EXPECT_EQ(o.quieto, c.quieto);
        // Stops the test before the lines below index an empty vector or step past its end.
        ASSERT_FALSE(o.argumentos.empty());
        EXPECT_STREQ(o.argumentos[0], "folimar");
        std::vector<std::string> arquivos(o.argumentos.begin() + 1, o.argumentos.end());
        EXPECT_EQ(arquivos, c.arquivos);
    }
}

TEST(TextoAjuda, NomeiaCadaOpcaoECadaForma) {
    std::string ajuda = TextoAjuda();
    // The lone marker is searched for with the two spaces before it and the padding after it,
    // since a bare "--" would be found in any other option's name.
    for (const char *o : {"--check", "--utf8", "--quiet", "--help", "--version", "  -- "})
        EXPECT_NE(ajuda.find(o), std::string::npos) << o;
    for (const char *f : {"<dados> <fmt> 1", "<dados> <fmt> <saida>", "<fmt1> <fmt2> <fmt3> <fmt4>",
                          "--check <fmt> [<dados>]"})
        EXPECT_NE(ajuda.find(f), std::string::npos) << f;
}

}  // namespace
