/*
 * Checks the command line reader through whole argument lists: the values it stores, the exact
 * text of its errors, and the --per-job patterns, followed by the closing summary line built from
 * the same Opcoes. Le runs LeOpcoes and leaves what it wrote in mensagens, which the error table
 * compares in full. The accepted lines all name an output other than standard output, so the
 * results do not depend on whether the tests run in a terminal.
 */
#include "render/opcoes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/teste.h"
#include "render/resumo.h"

namespace {

// Compared whole after each case of the error table, so it has to hold the messages of the latest
// Le alone.
std::string &mensagens = MensagensCapturadas();

// Runs LeOpcoes over `args` (after the program name) with the messages
// captured.
int Le(std::vector<std::string> args, Opcoes &o) {
    // The argument list lives only until Le returns; the Opcoes outlives it because LeOpcoes
    // copies the texts into strings.
    LinhaDeComando l("folimar-pdf", std::move(args));
    return CapturaMensagens([&] { return LeOpcoes(l.argc(), l.argv.data(), o); });
}

TEST(Opcoes, ReadsEveryValue) {
    Opcoes o;
    ASSERT_EQ(Le({"--per-job", "c-%03d.pdf", "--png", "p", "--png-pages", "2-5", "--dpi", "300",
                  "--images", "img", "--module", "0.02", "-q", "in.xml"},
                 o),
              1);
    EXPECT_EQ(o.por_job, "c-%03d.pdf");
    EXPECT_EQ(o.png, "p");
    EXPECT_EQ(o.png_de, 2);
    EXPECT_EQ(o.png_ate, 5);
    EXPECT_EQ(o.dpi, 300);
    EXPECT_EQ(o.imagens, "img");
    EXPECT_EQ(o.modulo, 0.02);
    EXPECT_TRUE(o.quieto);
    EXPECT_EQ(o.entrada, "in.xml");
    EXPECT_EQ(o.jobs, 0);  // every core, unless asked

    // A new Opcoes for each line: LeOpcoes sets only what the line gives and does not reset the
    // rest.
    Opcoes parte;
    ASSERT_EQ(Le({"--parte", "2/5", "--jobs", "3", "-o", "p.pdf"}, parte), 1);
    EXPECT_EQ(parte.parte_k, 2);
    EXPECT_EQ(parte.parte_n, 5);
    EXPECT_EQ(parte.jobs, 3);
    // This looks at the first line again: --per-job already asks for PDFs, so saida is not
    // defaulted to "-".
    EXPECT_TRUE(o.saida.empty());

    Opcoes so_png;
    ASSERT_EQ(Le({"--png", "p", "--png-pages", "7"}, so_png), 1);
    EXPECT_EQ(so_png.png_de, 7);
    // A single page sets both ends; left at -1, the range would have no upper bound.
    EXPECT_EQ(so_png.png_ate, 7);
    EXPECT_TRUE(so_png.saida.empty());  // PNG alone writes no PDF
}

// Shared by the join cases, since the refusal does not name the option at fault.
constexpr const char *kSoComJunta = "Erro: --junta so vai com --output e --quiet\n";

TEST(Opcoes, UsageErrorsSayWhatIsWrong) {
    // Values sit just outside their limits where there is one (9 for a minimum of 10, 0 for 1, 4/3
    // for K <= N). The limits are spelled out in the messages, so changing one in the reader means
    // changing it here.
    const struct {
        std::vector<std::string> args;
        const char *mensagem;
    } casos[] = {
        {{"--per-job", "c.pdf"}, "Erro: modelo de --per-job sem um %d [c.pdf]\n"},
        {{"--png-pages", "5-2"}, "Erro: intervalo de paginas invalido [5-2]\n"},
        {{"--png-pages", "0"}, "Erro: intervalo de paginas invalido [0]\n"},
        {{"--dpi", "9"}, "Erro: resolucao invalida (10 a 2400) [9]\n"},
        {{"--dpi", "nan"}, "Erro: resolucao invalida (10 a 2400) [nan]\n"},
        {{"--module", "2"}, "Erro: modulo invalido (0.001 a 1 polegada) [2]\n"},
        {{"-o", "a.pdf", "--per-job", "c%d.pdf"}, "Erro: --output e --per-job nao vao juntas\n"},
        {{"--dpi"}, "Erro: a opcao [--dpi] pede um valor\n"},
        {{"--nada"}, "Erro: opcao desconhecida [--nada]\n"},
        {{"-o", "a.pdf", "x", "y"}, "Erro: argumento a mais [y]\n"},
        {{"--parte", "0/3"}, "Erro: parte invalida, K/N com 1 <= K <= N [0/3]\n"},
        {{"--parte", "4/3"}, "Erro: parte invalida, K/N com 1 <= K <= N [4/3]\n"},
        {{"--parte", "x"}, "Erro: parte invalida, K/N com 1 <= K <= N [x]\n"},
        {{"--parte", "1/3x"}, "Erro: parte invalida, K/N com 1 <= K <= N [1/3x]\n"},
        {{"--parte", "1/2", "--per-job", "c%d.pdf"}, "Erro: --parte e --per-job nao vao juntas\n"},
        {{"--jobs", "0"}, "Erro: numero de processos invalido (1 a 1024) [0]\n"},
        {{"--jobs", "2.5"}, "Erro: numero de processos invalido (1 a 1024) [2.5]\n"},
        // A join draws nothing: every option of drawing or checking is refused
        // with it, before or after it.
        {{"--junta", "--strict", "-o", "t.pdf", "a.pdf"}, kSoComJunta},
        {{"--jobs", "2", "--junta", "a.pdf"}, kSoComJunta},
        {{"--junta", "--parte", "1/2", "a.pdf"}, kSoComJunta},
        {{"--junta", "--dpi", "150", "a.pdf"}, kSoComJunta},
        {{"--junta", "--images", ".", "a.pdf"}, kSoComJunta},
        {{"--junta", "--module", "0.01", "a.pdf"}, kSoComJunta},
        {{"--junta", "--png-pages", "1", "a.pdf"}, kSoComJunta},
        {{"--junta", "--absolute-images", "a.pdf"}, kSoComJunta},
        {{"--junta", "--png", "p", "a.pdf"}, kSoComJunta},
        {{"--junta", "--per-job", "c%d.pdf", "a.pdf"}, kSoComJunta},
    };
    for (const auto &c : casos) {
        Opcoes o;
        // The expected message is printed on failure to tell which row it was.
        EXPECT_EQ(Le(c.args, o), -1) << c.mensagem;
        EXPECT_EQ(mensagens, c.mensagem);
    }
}

TEST(Opcoes, PerJobPatternHasOneIntegerConversion) {
    // The refused patterns cover no conversion, two of them, another type, a width of three
    // digits, a lone % at the end and an escaped %% before a d.
    const struct {
        const char *modelo;
        bool valido;
    } casos[] = {
        {"c%d.pdf", true},    {"c-%03d.pdf", true}, {"100%%-%d.pdf", true},
        {"c.pdf", false},     {"%d-%d.pdf", false}, {"%s.pdf", false},
        {"%123d.pdf", false}, {"c%", false},        {"%%d.pdf", false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(ModeloValido(c.modelo), c.valido) << c.modelo;
    EXPECT_EQ(NomeDoJob("c-%03d.pdf", 7), "c-007.pdf");
}

TEST(Resumo, CountsInSingularAndPluralAndNamesTheOutputs) {
    Opcoes o;
    o.saida = "x.pdf";
    // The counts are documents, pages and PDF files written, then the warnings as a separate
    // argument. The file count shows only in the --per-job line below, as "2 PDF".
    EXPECT_EQ(LinhaResumo({1, 1, 0}, 1, o), "Resumo: 1 documento, 1 pagina, 1 aviso; PDF em x.pdf");
    o.saida = "-";
    o.png = "p";
    // With the PDF on standard output the line names only the PNG folder.
    EXPECT_EQ(LinhaResumo({2, 5, 0}, 0, o), "Resumo: 2 documentos, 5 paginas, 0 avisos; PNG em p");
    Opcoes pj;
    pj.por_job = "c%d.pdf";
    EXPECT_EQ(LinhaResumo({3, 6, 2}, 2, pj), "Resumo: 3 documentos, 6 paginas, 2 avisos; 2 PDF");
}

}  // namespace
