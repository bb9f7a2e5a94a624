// The page interpreter: pass order, argument decoding, fields and variables
// across the lists of a page, and object lines that lack tokens.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/teste.h"
#include "interp/int.h"
#include "interp/int_priv.h"
#include "output/imp.h"
#include "output/saida.h"

namespace {

// Loads a format over a page file and collects what drawing writes: the
// stream (rounded rectangles, signatures) followed by the page buffer.
class Desenho : public ::testing::Test {
  protected:
    void TearDown() override { std::fclose(saida_); }
    void Carrega(const std::string &formato, const std::string &dados) {
        const std::string fmt = arquivos_.Novo(formato, "int_desenho_");
        const std::string pag = arquivos_.Novo(dados, "int_desenho_");
        std::string msg;
        ASSERT_EQ(InicializaInterp(in, esc_.ajustes, fmt.c_str(), pag.c_str(), msg), 0) << msg;
        ASSERT_EQ(PrimeiraPagina(in), 0);
    }
    // Everything written since the last call, the page buffer flushed last.
    std::string Escrito() {
        ImprimePdf(esc_);
        DescarregaSaida(fluxo_);
        std::string tudo;
        std::rewind(saida_);
        char bloco[4096];
        for (size_t n; (n = std::fread(bloco, 1, sizeof bloco, saida_)) > 0;)
            tudo.append(bloco, n);
        std::rewind(saida_);
        EXPECT_EQ(ftruncate(fileno(saida_), 0), 0);
        return tudo;
    }
    // The opening tags of the elements written, in order.
    std::vector<std::string> Elementos() {
        std::vector<std::string> v;
        std::string s = Escrito();
        for (size_t i = 0; i < s.size(); i = s.find('\n', i) + 1) {
            if (s[i] == '<' && s[i + 1] != '/') v.push_back(s.substr(i, s.find('>', i) - i + 1));
            if (s.find('\n', i) == std::string::npos) break;
        }
        return v;
    }

    std::FILE *saida_ = std::tmpfile();
    Saida fluxo_{fileno(saida_)};
    Escritor esc_{fluxo_};
    ArquivosDeTeste arquivos_;
    Interpretador in;
};

TEST_F(Desenho, RectanglesThenImagesThenTheRestInListOrder) {
    Carrega(
        "TEXTO 1 1 C10 N a\nRETANG 1 1 1 1 0 1\nIMAGEM 1 1 1 1 x.bmp\nLINHA 1 1 2 2\n"
        "RETANGA 1 1 1 1 0000 3\nTEXTO 2 2 C10 N b\nRETANG 2 2 1 1 0 1\n",
        "");
    InterpretaFixFrente(in, esc_);
    std::string s = Escrito();
    // The rounded rectangle bypasses the page buffer and so comes first.
    EXPECT_EQ(s.find("\x1b*c"), 0u);
    size_t r1 = s.find("<retangulo>"), r2 = s.find("<retangulo>", r1 + 1);
    size_t im = s.find("<imagem>"), t1 = s.find("<texto>"), li = s.find("<linha>");
    size_t t2 = s.find("<texto>", t1 + 1);
    EXPECT_LT(r1, r2);
    EXPECT_LT(r2, im);
    EXPECT_LT(im, t1);
    EXPECT_LT(t1, li);
    EXPECT_LT(li, t2);
    EXPECT_NE(s.find("<buf>b</buf>"), std::string::npos);
}

TEST_F(Desenho, ArgumentsAreDecodedPerCommand) {
    Carrega(
        "TEXTO C10 1 C10 N capital\nTEXTO c10 1 C10 N minuscula\nLINHA C 1 2 2\n"
        "LINHA 1 1 2 2 4\n",
        "");
    InterpretaFixFrente(in, esc_);
    std::string s = Escrito();
    EXPECT_NE(s.find("<x>-1.00</x>\n    <y>1.00</y>\n    <fonte>C10</fonte>\n"
                     "    <atrib>N</atrib>\n    <buf>capital</buf>"),
              std::string::npos);
    EXPECT_NE(s.find("<x>0.00</x>\n    <y>1.00</y>\n    <fonte>C10</fonte>\n"
                     "    <atrib>N</atrib>\n    <buf>minuscula</buf>"),
              std::string::npos);
    EXPECT_NE(s.find("<x1>0.00</x1>\n    <y1>1.00</y1>\n    <x2>2.00</x2>\n    <y2>2.00</y2>\n"
                     "    <espessura>1</espessura>"),
              std::string::npos);
    EXPECT_NE(s.find("<espessura>4</espessura>"), std::string::npos);
}

TEST_F(Desenho, FieldsAndVariablesFeedTheObjects) {
    Carrega(
        "MOSTRA 1 1 C10 N nome\n"  // before the capture: nothing
        "CAPTURA 1 nome:1:13 num:17:3 fora:40:2\n"
        "MOSTRA 1 1 C10 N nome\nMOSTRA 1 1 C10 N num\nCODBAR2 1 1 10 I25 fora\n"
        "INPUT 1 1 C10 N 2\nCODBAR 1 1 10 I25 2\nIGNORA 2\nINPUT 1 1 C10 N 0\n",
        ".secao 1\nJOAO DA SILVA   123\n.secao 2\n12 34\n56 78\n90\nfim\n");
    InterpretaVarFrente(in, esc_);
    std::string s = Escrito();
    std::vector<std::string> bufs;
    for (size_t i = 0; (i = s.find("<buf>", i)) != std::string::npos; ++i) {
        bufs.push_back(s.substr(i + 5, s.find("</buf>", i) - i - 5));
    }
    EXPECT_EQ(bufs, (std::vector<std::string>{"JOAO DA SILVA", "123", "12 34", "fim"}));
    EXPECT_NE(s.find("<conteudo>56</conteudo>"), std::string::npos);
    EXPECT_EQ(s.find("<codbar>"), s.rfind("<codbar>"));  // the empty variable draws nothing
}

TEST_F(Desenho, BackSideContinuesSectionsAndSeesFrontVariables) {
    Carrega("CAPTURA 1 v:1:3\nINPUT 1 1 C10 N 2\nVERSO\nINPUT 1 1 C10 N 2\nMOSTRA 1 1 C10 N v\n",
            ".secao 1\nabcdef\n.secao 2\num\ndois\n");
    InterpretaVarFrente(in, esc_);
    EXPECT_NE(Escrito().find("<buf>um</buf>"), std::string::npos);
    InterpretaVarVerso(in, esc_);
    std::string s = Escrito();
    EXPECT_NE(s.find("<buf>dois</buf>"), std::string::npos);
    EXPECT_NE(s.find("<buf>abc</buf>"), std::string::npos);
}

TEST_F(Desenho, SignaturesDigestFieldsAndVariables) {
    Carrega(
        "CAPTURA 1 a:1:1 b:3:1\nMD5 1 1 C10 N 2\nMD5 1 1 C10 N 3\n"
        "MD5V 1 1 C10 N N3 a X2 b - c - d - e - f\n",
        ".secao 1\n7 A\n.secao 2\nabc\n");
    InterpretaVarFrente(in, esc_);
    std::string s = Escrito();
    EXPECT_NE(s.find("9001.5098.3cd2.4fb0.d696.3f7d.28e1.7f72"), std::string::npos);
    EXPECT_NE(s.find("d41d.8cd9.8f00.b204.e980.0998.ecf8.427e"), std::string::npos);  // empty
    EXPECT_NE(s.find("bb05.c191.363f.8e65.4987.95aa.d820.d9ae"), std::string::npos);  // "007A "
}

TEST_F(Desenho, EditedLinesWithoutTheTokensTheyNeedAreSkipped) {
    Carrega("", "a\nb\n");
    for (const char *linha : {"TEXTO 1 1\n",
                              "RETANG 1\n",
                              "RETANGA 1 1 1 1 0000\n",
                              "IMAGEM 1 1 1 1\n",
                              "LINHA 1 1 2\n",
                              "INPUT 1 1 C10\n",
                              "MOSTRA\n",
                              "CODBAR 1 1 1 I25\n",
                              "CODBAR2 1\n",
                              "IGNORA\n",
                              "CAPTURA\n",
                              "MD5 1 1 C10 N\n",
                              "MD5V 1 1 C10 N N3 a\n",
                              "PAPEL\n",
                              "ORIGEM 1\n",
                              "ROTACAO\n",
                              "ROTACAO2\n",
                              "ALIMENTACAO\n",
                              "ORIENTACAO\n",
                              "\n",
                              "  \n"}) {
        IncluiObjFixFrente(in, linha);
    }
    IncluiObjFixFrente(in, "PAPEL A4\n");  // applied only when loaded: drawing leaves it
    IncluiObjFixFrente(in, "LINHA 1 1 2 2 3 extra\n");
    InterpretaFixFrente(in, esc_);
    EXPECT_EQ(Elementos(), std::vector<std::string>{"<linha>"});
    EXPECT_EQ(esc_.ajustes.papel, Papel::Carta);
    std::string campo;
    LeDados(in, 0, campo);
    EXPECT_EQ(campo, "a");  // nothing read the page
}

// A table draws its section's lines as rows a pitch apart, as INPUT draws a
// line, up to its rows or the section's end, and tells the bill where it
// stopped; PAGINA and PAGINAS answer where no variable of the name was
// captured.
TEST_F(Desenho, ATableDrawsItsSectionsLinesAsRows) {
    Carrega(
        "TABELA 1 2 0.25 3 C10 N 2\nTABELA C 5 0.5 9 C10 N 2\nMOSTRA 1 9 A10 N PAGINA\n"
        "MOSTRA 2 9 A10 N PAGINAS\nCAPTURA 1 PAGINAS:1:3\nMOSTRA 3 9 A10 N PAGINAS\n",
        ".secao 1\nsete\n.secao 2\na\nb\n\nd\ne\n.secao 3\n");
    IniciaConta(in);
    InterpretaVarFrente(in, esc_);
    const std::string s = Escrito();
    auto linha = [](const char *x, const char *y) {
        return std::string("<texto>\n    <x>") + x + "</x>\n    <y>" + y + "</y>\n";
    };
    for (auto [x, y] :
         {std::pair{"1.00", "2.00"}, {"1.00", "2.25"}, {"-1.00", "5.00"}, {"-1.00", "5.50"}}) {
        EXPECT_NE(s.find(linha(x, y)), std::string::npos) << x << " " << y;
    }
    // The blank line is an empty row: nothing drawn at 2.50, and the second
    // table goes on from the fourth line.
    EXPECT_EQ(s.find("<y>2.50</y>"), std::string::npos);
    EXPECT_NE(s.find("<buf>d</buf>"), std::string::npos);
    EXPECT_EQ(s.find("<y>6.00</y>"), std::string::npos);
    // Side 1 of 1: a format without a continuation block.
    EXPECT_NE(s.find("<x>1.00</x>\n    <y>9.00</y>\n    <fonte>A10</fonte>\n    <atrib>N</atrib>\n"
                     "    <buf>1</buf>"),
              std::string::npos);
    // A captured variable of the name comes first, even empty (section 1
    // stands above where the tables left the page, and is not found).
    EXPECT_EQ(s.find("<x>3.00</x>"), std::string::npos);
    EXPECT_TRUE(UltimoLadoDaConta(in));
    EXPECT_EQ(LadosDaConta(in), 1);
}

}  // namespace
