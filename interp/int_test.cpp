// The format loader: tokens, the command table, messages and line numbers, the
// mark filter, DADOS and VERSO, and the editing interface with its writer.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/diag.h"
#include "base/teste.h"
#include "interp/comandos.h"
#include "interp/int.h"
#include "interp/int_priv.h"
#include "output/imp.h"

namespace {

// Copies the text of each node in list order, and a null list gives an empty vector. Being copies,
// the strings stay valid after FinalizaInterp, which the save-and-reload test relies on.
std::vector<std::string> Textos(const Lista *l) {
    std::vector<std::string> v;
    for (; l != nullptr; l = l->next)
        v.emplace_back(l->text);
    return v;
}

// Each test gets its own fixture object, so nothing in `in` passes from one test to the next.
// Within a test the same interpreter serves all the loads, which is what lets the tests see what a
// load leaves behind, such as the mark, the paper and the orientation.
class Carga : public ::testing::Test {
  protected:
    // Writes `formato` to a temporary file and loads it, giving back the loader's own result: 0,
    // or -1 with the reason in msg_. The format file of the call before is removed first, so at
    // most one exists at a time. With `dados` left empty the load has no page path, and a DADOS
    // line in the format decides the page file.
    int Carrega(const std::string &formato, const std::string &dados = "") {
        if (!formato_.empty()) std::remove(formato_.c_str());
        formato_ = ArquivoCom(formato, "int_test_");
        // Emptied so that a message checked afterwards can only come from this load.
        msg_.clear();
        return InicializaInterp(in, ajustes_, formato_.c_str(), dados.c_str(), msg_);
    }
    // Runs even when an ASSERT ended the test early, so the last format file is removed then too.
    void TearDown() override {
        if (!formato_.empty()) std::remove(formato_.c_str());
    }
    // For page files and saved formats, which must outlast further calls of Carrega; the format
    // file itself is replaced by each call.
    std::string Temporario(const std::string &conteudo) {
        return outros_.Novo(conteudo, "int_test_");
    }

    // Path of the format file last written, empty until the first Carrega. The trace test also
    // needs it, as the path appears in the trace.
    std::string formato_;
    std::string msg_;
    ArquivosDeTeste outros_;
    Interpretador in;
    AjustesPagina ajustes_;  // what the loads set
};

// A line and the tokens it must give. An empty list stands for a line without a complete token.
struct CasoTokens {
    const char *texto;
    std::vector<std::string> tokens;
};

// Checks the token rule through the list that the loader works on, not through SeparaTokens
// directly.
TEST(SeparaArgs, SplitsLinesIntoTokens) {
    // In `a ""` the quote at offset 2 opens a token that starts at 3, where the closing quote
    // already stands: the range [3, 3) is emitted as an empty token. In `a "x"y z` the closing
    // quote ends x and is skipped, so y begins a token of its own without a blank before it. In `a
    // b` the b runs into the end of the text and is dropped, which is why the loader must give the
    // last line of a file its line end first.
    const std::vector<CasoTokens> casos = {
        {"TEXTO 1 2 C10 N \"ola mundo\"\n", {"TEXTO", "1", "2", "C10", "N", "ola mundo"}},
        {"  a\t\tb  c\r\n", {"a", "b", "c"}},
        {"a \"\"\n", {"a", ""}},
        {"a \"x y\" \"z\"\n", {"a", "x y", "z"}},
        {"a \"x\"y z\n", {"a", "x", "y", "z"}},
        {"\"x\" y\n", {"\"x\"", "y"}},       // the first token is never quoted
        {"a b\"c d\n", {"a", "b\"c", "d"}},  // a quote inside a token is text
        {"a \"never closed\n", {"a", "never closed"}},
        {"a \"tab\tb\n", {"a", "tab", "b"}},  // a tab ends a quoted token
        {"a \"cr\rb\n", {"a", "cr", "b"}},
        {"a b", {"a"}},  // no terminator after b
        {"a \"open", {"a"}},
        {"DUPLEX", {}},
        {" \t\r\n", {}},
        {"", {}},
    };
    for (const CasoTokens &caso : casos) {
        SCOPED_TRACE(caso.texto);
        // A new list for each case, since SeparaArgs appends to what is already there.
        Tokens t;
        SeparaArgs(caso.texto, t);
        EXPECT_EQ(Textos(t.primeiro), caso.tokens);
        EXPECT_EQ(ContaArgs(t.primeiro), static_cast<int>(caso.tokens.size()));
        EsvaziaArgs(t);
        // The pointer has to be null after emptying: the destructor of Tokens frees whatever
        // `primeiro` still points to, and would free the list a second time.
        EXPECT_EQ(t.primeiro, nullptr);
    }
}

TEST(NumerosTest, ReadLikeAtof) {
    // The longest numeric prefix counts, so "1.25cm" gives 1.25 and the unit is passed over. "C10"
    // begins with no digit and gives 0.
    EXPECT_FLOAT_EQ(LeDecimal("1.25cm"), 1.25f);
    EXPECT_FLOAT_EQ(LeDecimal("C10"), 0.0f);
}

// Whatever strtod reads that is no finite float counts as 0, as a token that
// is no number does; hexadecimal is still a number.
TEST(Numeros, NonFiniteDecimalsAreZero) {
    // The limit is that of float, not of double: -1e39 is a finite double but lies beyond the
    // largest float, about 3.4028e38, and gives 0, while 3.4e38 just fits. 1e-50 is too small for
    // a float and rounds to 0. "-0x1p-2" is minus 1 times 2 to the power -2, that is -0.25.
    // "nanometro" begins with "nan", which strtod accepts as a prefix, so it has to end as 0 like
    // "nan" itself.
    const std::vector<std::pair<const char *, float>> casos = {
        {"nan", 0.0f},       {"-nan", 0.0f},      {"NAN(12)", 0.0f}, {"inf", 0.0f},
        {"-Infinity", 0.0f}, {"1e300", 0.0f},     {"-1e39", 0.0f},   {"3.4e38", 3.4e38f},
        {"0x10", 16.0f},     {"-0x1p-2", -0.25f}, {"1e-50", 0.0f},   {"nanometro", 0.0f},
    };
    // Compared exactly, not within a tolerance. A NaN that slipped through would fail here, as it
    // equals nothing.
    for (const auto &[token, valor] : casos)
        EXPECT_EQ(LeDecimal(token), valor) << token;
}

struct CasoLista {
    const char *linha;
    const char *lista;  // ff, vf, or "" for lines applied and not stored
};

// Loads each line by itself, once for the front and once after a VERSO line, and looks at all four
// lists each time: the line must be in the expected one and the other three must be empty.
TEST_F(Carga, EveryCommandGoesToItsList) {
    const std::vector<CasoLista> casos = {
        {"TEXTO 1 2 C10 N \"a b\"\n", "ff"},
        {"LINHA 1 2 3 4\n", "ff"},
        {"LINHA 1 2 3 4 5\n", "ff"},
        {"RETANG 1 2 3 4 5 6\n", "ff"},
        {"RETANGA 1 2 3 4 0000 3\n", "ff"},
        {"IMAGEM 1 2 3 4 a.bmp\n", "ff"},
        {"IMAGEM 1 2 3 4 a.bmp 7\n", "ff"},
        {"DUPLEX\n", "ff"},
        {"ROTACAO 90\n", "ff"},
        {"MARCA 0\n", "ff"},
        {"MARCA 0 x\n", "ff"},
        {"INPUT 1 2 C10 N 3\n", "vf"},
        {"CODBAR 1 2 3 I25 4\n", "vf"},
        {"CODBAR2 1 2 3 I25 v\n", "vf"},
        {"IGNORA 1\n", "vf"},
        {"CAPTURA 1\n", "vf"},
        {"CAPTURA 1 a:1:2 b:3:4\n", "vf"},
        {"MOSTRA 1 2 C10 N v\n", "vf"},
        {"ROTACAO2 90\n", "vf"},
        {"SALTA_PAGINA\n", "vf"},
        {"MD5 1 2 C10 N 3\n", "vf"},
        {"MD5 1 2 C10 N 3 extra\n", "vf"},
        {"MD5V 1 2 C10 N N3 a X2 b - c - d - e - f\n", "vf"},
        {"PAPEL A4\n", ""},
        {"ORIENTACAO RETRATO\n", ""},
        {"ALIMENTACAO 2\n", ""},
        {"ORIGEM 1 2\n", ""},
        {"# comment\n", ""},
        {"#TEXTO\n", ""},
        {"DADOS ignored.dad\n", ""},
    };
    // An empty page file is enough, and it has to be given: with a page path the loader ignores
    // DADOS, so the case "DADOS ignored.dad" does not try to open a file that is not there.
    const std::string dados = Temporario("");
    for (const CasoLista &caso : casos) {
        SCOPED_TRACE(caso.linha);
        for (bool verso : {false, true}) {
            const std::string prefixo = verso ? "VERSO\n" : "";
            ASSERT_EQ(Carrega(prefixo + caso.linha, dados), 0) << msg_;
            // The stored text is the whole line with its line end, so the case's own string is
            // what the list must hold.
            const std::vector<std::string> esta = {caso.linha};
            const std::vector<std::string> vazia;
            const std::string l = caso.lista;
            EXPECT_EQ(Textos(verso ? in.carga.verso.fixos : in.carga.frente.fixos),
                      l == "ff" ? esta : vazia);
            EXPECT_EQ(Textos(verso ? in.carga.verso.variaveis : in.carga.frente.variaveis),
                      l == "vf" ? esta : vazia);
            // The side not in use must have no list at all. This catches a VERSO that is ignored,
            // or one that takes effect without being there.
            EXPECT_EQ(verso ? in.carga.frente.fixos : in.carga.verso.fixos, nullptr);
            EXPECT_EQ(verso ? in.carga.frente.variaveis : in.carga.verso.variaveis, nullptr);
            FinalizaInterp(in);
        }
    }
}

// `formato` is a std::string because one case is put together at run time; `mensagem` is the whole
// message, line number included.
struct CasoErro {
    std::string formato;
    const char *mensagem;
};

// Each format must fail at its first bad line, with the message naming that line as the loader
// counts it.
TEST_F(Carga, MalformedLinesStopTheLoadWithTheirLineNumber) {
    const std::vector<CasoErro> casos = {
        // Lines without tokens are not counted.
        {"\nTEXTO 1 2 C10 N x\n  \nLINHA 1 2 3 4\nFOO 1\n", "Comando desconhecido [FOO] - linha 3"},
        {"# a\nDADOS x\nVERSO\nMARCA 0\nfoo\n", "Comando desconhecido [foo] - linha 5"},
        {"texto 1 2 C10 N x\n", "Comando desconhecido [texto] - linha 1"},
        {"\"TEXTO\" 1 2 C10 N x\n", "Comando desconhecido [\"TEXTO\"] - linha 1"},
        {"TEXTO 1 2 C10 N\n", "Numero de argumentos invalido - linha 1"},
        {"TEXTO 1 2 C10 N a b\n", "Numero de argumentos invalido - linha 1"},
        {"LINHA 1 2 3\n", "Numero de argumentos invalido - linha 1"},
        {"LINHA 1 2 3 4 5 6\n", "Numero de argumentos invalido - linha 1"},
        {"RETANG 1 2 3 4 5\n", "Numero de argumentos invalido - linha 1"},
        {"RETANGA 1 2 3 4 0000 3 x\n", "Numero de argumentos invalido - linha 1"},
        {"IMAGEM 1 2 3 4\n", "Numero de argumentos invalido - linha 1"},
        {"IMAGEM 1 2 3 4 a 7 8\n", "Numero de argumentos invalido - linha 1"},
        {"INPUT 1 2 C10 N\n", "Numero de argumentos invalido - linha 1"},
        {"CODBAR 1 2 3 I25\n", "Numero de argumentos invalido - linha 1"},
        {"CODBAR2 1 2 3 I25 v 0.02 w\n", "Numero de argumentos invalido - linha 1"},
        {"IGNORA\n", "Numero de argumentos invalido - linha 1"},
        {"IGNORA 1 2\n", "Numero de argumentos invalido - linha 1"},
        {"MOSTRA 1 2 C10 N\n", "Numero de argumentos invalido - linha 1"},
        {"DUPLEX 1\n", "Numero de argumentos invalido - linha 1"},
        {"PAPEL\n", "Numero de argumentos invalido - linha 1"},
        {"ORIENTACAO A B\n", "Numero de argumentos invalido - linha 1"},
        {"ALIMENTACAO\n", "Numero de argumentos invalido - linha 1"},
        {"ROTACAO\n", "Numero de argumentos invalido - linha 1"},
        {"ROTACAO2 1 2\n", "Numero de argumentos invalido - linha 1"},
        {"SALTA_PAGINA x\n", "Numero de argumentos invalido - linha 1"},
        {"ORIGEM 1\n", "Numero de argumentos invalido - linha 1"},
        {"CAPTURA\n", "Numero de argumentos invalido - linha 1"},
        {"MD5 1 2 C10 N\n", "Numero de argumentos invalido - linha 1"},
        {"MD5V 1 2 C10 N N3 a X2 b - c - d - e -\n", "Numero de argumentos invalido - linha 1"},
        {"#\nMARCA\n", "Numero de argumentos invalido - linha 2"},
        // A long line is read as two: the comment, then the rest.
        {"# " + std::string(509, '0') + "REST OF IT\n", "Comando desconhecido [REST] - linha 2"},
    };
    const std::string dados = Temporario("");
    for (const CasoErro &caso : casos) {
        SCOPED_TRACE(caso.formato);
        EXPECT_EQ(Carrega(caso.formato, dados), -1);
        EXPECT_EQ(msg_, caso.mensagem);
        // Nothing of a failed load survives.
        EXPECT_FALSE(TemObjsff(in) || TemObjsfv(in) || TemObjsvf(in) || TemObjsvv(in));
    }
}

// The loader takes every command's list and token counts from the table:
// each command with its fewest tokens loads into its list, one token fewer
// or one more than it takes is refused.
TEST_F(Carga, EveryCommandOfTheTableLoadsByItsCounts) {
    const std::string dados = Temporario("");
    // Walks the command table itself, so a command added there is tested without a change here, as
    // long as it loads with "1" for each of its arguments.
    for (const DefComando &c : Comandos()) {
        // These four do not fit the checks below. With a page path DADOS is accepted even without
        // its argument, and the other three open a block for the lines after them.
        if (c.comando == Comando::Dados || c.comando == Comando::Verso ||
            c.comando == Comando::Continuacao || c.comando == Comando::Final)
            continue;
        SCOPED_TRACE(std::string(c.nome));
        // Builds a line of `tokens` tokens, the command name counted as one: 3 gives the name
        // followed by " 1 1". The counts `minimo` and `maximo` include the name in the same way.
        auto linha = [&c](int tokens) {
            std::string l(c.nome);
            for (int i = 1; i < tokens; ++i)
                l += " 1";
            return l + "\n";
        };
        ASSERT_EQ(Carrega(linha(c.minimo), dados), 0) << msg_;
        // A command that is applied and not stored belongs to neither list, so both checks then
        // expect false.
        EXPECT_EQ(TemObjsff(in), c.lista == ListaDe::Fixos);
        EXPECT_EQ(TemObjsvf(in), c.lista == ListaDe::Variaveis);
        FinalizaInterp(in);
        // With a minimum of 1 there is no shorter line to try: linha(0) adds nothing to the name
        // and equals linha(1), which is valid.
        if (c.minimo > 1) {
            EXPECT_EQ(Carrega(linha(c.minimo - 1), dados), -1);
            EXPECT_EQ(msg_, "Numero de argumentos invalido - linha 1");
        }
        // One token above the maximum must be refused. A command without a limit is given five
        // more than its minimum instead, and must load.
        if (c.maximo != kSemLimite) {
            EXPECT_EQ(Carrega(linha(c.maximo + 1), dados), -1);
            EXPECT_EQ(msg_, "Numero de argumentos invalido - linha 1");
        } else {
            EXPECT_EQ(Carrega(linha(c.minimo + 5), dados), 0) << msg_;
            FinalizaInterp(in);
        }
    }
    // The lookup matches the whole name in its exact case: a longer word, a lower-case one and a
    // mere prefix all find nothing.
    EXPECT_EQ(AchaComando("TEXTOS"), nullptr);
    EXPECT_EQ(AchaComando("texto"), nullptr);
    EXPECT_EQ(AchaComando("TEXT"), nullptr);
}

TEST_F(Carga, MessagesHoldLongTokensWhole) {
    // 400 characters stay below the 511 of a format line, so the token reaches the message in one
    // piece.
    const std::string comando(400, 'Z');
    EXPECT_EQ(Carrega(comando + " 1\n"), -1);
    EXPECT_EQ(msg_, "Comando desconhecido [" + comando + "] - linha 1");
    // The path goes in as the page path and not through a DADOS line, so the length limit of
    // format lines does not touch it. The folder "sem" does not exist, hence error 2 (ENOENT).
    const std::string caminho = "sem/" + std::string(600, 'd') + ".dad";
    EXPECT_EQ(Carrega("TEXTO 1 2 C10 N x\n", caminho), -1);
    EXPECT_EQ(msg_, "Erro na abertura do arquivo [" + caminho + "] #2");
}

TEST_F(Carga, MissingFilesAreReportedWithTheirPath) {
    // Calls the loader directly, because Carrega would create the format file. The number after #
    // is the system error, 2 being ENOENT.
    EXPECT_EQ(InicializaInterp(in, ajustes_, "nao/existe.fmt", "", msg_), -1);
    EXPECT_EQ(msg_, "Erro na abertura do arquivo [nao/existe.fmt] #2");
    EXPECT_EQ(Carrega("TEXTO 1 2 C10 N x\n", "nao/existe.txt"), -1);
    EXPECT_EQ(msg_, "Erro na abertura do arquivo [nao/existe.txt] #2");
    // The TEXTO line was valid, but a load that cannot open its page file must leave no objects
    // behind.
    EXPECT_FALSE(TemObjsff(in));
    // Without a page path the DADOS line is obeyed, so its missing file fails the load just as a
    // missing page path does.
    EXPECT_EQ(Carrega("TEXTO 1 2 C10 N x\nDADOS nao/existe.dad\n"), -1);
    EXPECT_EQ(msg_, "Erro na abertura do arquivo [nao/existe.dad] #2");
    EXPECT_FALSE(TemObjsff(in));
    // Here the missing argument is an error. With a page path the same line would be ignored.
    EXPECT_EQ(Carrega("DADOS\n"), -1);
    EXPECT_EQ(msg_, "Numero de argumentos invalido - linha 1");
}

// A folder opens for reading, and its first read fails: taken for an empty
// file it would load as an empty format, or give pages without data.
TEST_F(Carga, FoldersAreRefusedLikeFilesThatCannotBeOpened) {
    // The folder is tried by all three ways a file name can come in: as the format, as the page
    // path and in a DADOS line. Each must give error 21, which is EISDIR.
    const std::string pasta = ::testing::TempDir();
    EXPECT_EQ(InicializaInterp(in, ajustes_, pasta.c_str(), "", msg_), -1);
    EXPECT_EQ(msg_, "Erro na abertura do arquivo [" + pasta + "] #21");
    EXPECT_EQ(Carrega("TEXTO 1 2 C10 N x\n", pasta), -1);
    EXPECT_EQ(msg_, "Erro na abertura do arquivo [" + pasta + "] #21");
    EXPECT_EQ(Carrega("TEXTO 1 2 C10 N x\nDADOS " + pasta + "\n"), -1);
    EXPECT_EQ(msg_, "Erro na abertura do arquivo [" + pasta + "] #21");
    EXPECT_FALSE(TemObjsff(in));
}

TEST_F(Carga, DadosOpensTheDataFileOnlyWithoutAPagePath) {
    const std::string a = Temporario("linha a\n");
    const std::string b = Temporario("linha b\n");
    std::string campo;

    // Both files exist, so the load succeeds whichever is taken; the text read below shows which
    // one it was.
    ASSERT_EQ(Carrega("DADOS " + a + "\nDADOS " + b + "\n"), 0) << msg_;
    EXPECT_EQ(in.carga.arqdados, b);  // the last one is the page file
    ASSERT_EQ(PrimeiraPagina(in), 0);
    // Section 0 takes the next line of the page and needs no section header. The field comes back
    // without the line end.
    LeDados(in, 0, campo);
    EXPECT_EQ(campo, "linha b");
    FinalizaInterp(in);

    // With a page path the DADOS line is ignored, even one without a path.
    ASSERT_EQ(Carrega("DADOS nao/existe\nDADOS\n", a), 0) << msg_;
    EXPECT_EQ(in.carga.arqdados, a);
    ASSERT_EQ(PrimeiraPagina(in), 0);
    LeDados(in, 0, campo);
    EXPECT_EQ(campo, "linha a");
}

// The list keeps the raw line: leading blanks, the double blank inside the quotes and "\r\n" all
// survive. Nothing is put together again from the tokens, so saving can write the lines back as
// they were.
TEST_F(Carga, ObjectLinesAreKeptAsRead) {
    ASSERT_EQ(Carrega("  TEXTO 1 2 C10 N \"a  b\"  \r\nLINHA 1 2 3 4 \n"), 0) << msg_;
    EXPECT_EQ(Textos(in.carga.frente.fixos),
              (std::vector<std::string>{"  TEXTO 1 2 C10 N \"a  b\"  \r\n", "LINHA 1 2 3 4 \n"}));
}

// The end of the file ends the last token as a line end does; the line is
// stored with the line end it lacked. A line cut at 511 characters is not
// ended by its cut.
TEST_F(Carga, EndOfFileEndsTheLastLine) {
    struct Caso {
        std::string formato;
        std::vector<std::string> fixos;
    };
    // "TEXTO 1 2 C10 N " is 16 characters long, so 495 times x brings the line to exactly 511, the
    // most that one read delivers.
    const std::string longo = "TEXTO 1 2 C10 N " + std::string(511 - 16, 'x');
    const std::vector<Caso> casos = {
        {"# only\nDUPLEX", {"DUPLEX\n"}},
        {"LINHA 1 1 2 2", {"LINHA 1 1 2 2\n"}},
        {"LINHA 1 1 2 2 \t", {"LINHA 1 1 2 2 \t\n"}},
        {"TEXTO 1 2 C10 N \"aberto", {"TEXTO 1 2 C10 N \"aberto\n"}},
        {"LINHA 1 1 2 2\r", {"LINHA 1 1 2 2\r\n"}},
        {longo, {longo + "\n"}},  // exactly 511 characters, then the end
        // 511 characters and one more: the cut drops the token it splits, as
        // before, and the rest ("y", without a line end) is ended by the end.
        {"# " + std::string(509, 'c') + "y", {}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.formato.substr(0, 40));
        int r = Carrega(caso.formato);
        if (caso.formato.ends_with("y")) {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(msg_, "Comando desconhecido [y] - linha 2");
            continue;
        }
        ASSERT_EQ(r, 0) << msg_;
        EXPECT_EQ(Textos(in.carga.frente.fixos), caso.fixos);
    }
    // A command that lost its line end must take effect as well as be stored.
    ASSERT_EQ(Carrega("DUPLEX"), 0);
    EXPECT_TRUE(ajustes_.duplex);
}

TEST_F(Carga, OnlyCommentsGiveFourEmptyLists) {
    // "#b" shows that the comment sign needs no blank after it. The empty line between the two
    // comments holds no token and is passed over.
    ASSERT_EQ(Carrega("# a\n\n#b c\n"), 0) << msg_;
    EXPECT_FALSE(TemObjsff(in) || TemObjsfv(in) || TemObjsvf(in) || TemObjsvv(in));
}

// The loads share one ajustes_, so each block of checks also sees what the loads before it left
// there. Their order matters.
TEST_F(Carga, SettingsMadeWhileLoading) {
    ASSERT_EQ(Carrega("DUPLEX\nPAPEL A4\nORIENTACAO PAISAGEM\nVERSO NORMAL\n"), 0) << msg_;
    EXPECT_TRUE(ajustes_.duplex);
    EXPECT_EQ(ajustes_.papel, Papel::A4);
    EXPECT_EQ(ajustes_.orientacao, 'l');
    // Only the exact word NORMAL turns the inversion of the back off. A plain VERSO, and "normal"
    // in lower case further down, leave the back inverted.
    EXPECT_FALSE(VersoInvertido(in));
    FinalizaInterp(in);

    // duplex is reset by every load; paper and orientation are not.
    ASSERT_EQ(Carrega("VERSO\n"), 0) << msg_;
    EXPECT_FALSE(ajustes_.duplex);
    EXPECT_EQ(ajustes_.papel, Papel::A4);
    EXPECT_EQ(ajustes_.orientacao, 'l');
    EXPECT_TRUE(VersoInvertido(in));
    FinalizaInterp(in);

    // Neither OFICIO nor X changes anything or fails the load: the paper stays at the CARTA set a
    // line earlier, and the orientation keeps the 'l' of the first load.
    ASSERT_EQ(Carrega("PAPEL CARTA\nPAPEL OFICIO\nORIENTACAO X\nVERSO normal\n"), 0) << msg_;
    EXPECT_EQ(ajustes_.papel, Papel::Carta);
    EXPECT_EQ(ajustes_.orientacao, 'l');
    EXPECT_TRUE(VersoInvertido(in));
    FinalizaInterp(in);

    // Of several PAPEL lines the last one counts.
    ASSERT_EQ(Carrega("ORIENTACAO RETRATO\nPAPEL A4\nPAPEL CARTA\n"), 0) << msg_;
    EXPECT_EQ(ajustes_.papel, Papel::Carta);
    EXPECT_EQ(ajustes_.orientacao, 'p');
}

TEST_F(Carga, VersoSwitchesToTheBackForTheRestOfTheFile) {
    // The second VERSO does not lead back to the front, so MOSTRA still goes to the back. Its
    // NORMAL does count, though the first VERSO came without it.
    ASSERT_EQ(Carrega("TEXTO 1 2 C10 N f\nINPUT 1 2 C10 N 1\nVERSO\nTEXTO 1 2 C10 N v\n"
                      "VERSO NORMAL\nMOSTRA 1 2 C10 N x\n"),
              0)
        << msg_;
    EXPECT_EQ(Textos(in.carga.frente.fixos), std::vector<std::string>{"TEXTO 1 2 C10 N f\n"});
    EXPECT_EQ(Textos(in.carga.frente.variaveis), std::vector<std::string>{"INPUT 1 2 C10 N 1\n"});
    EXPECT_EQ(Textos(in.carga.verso.fixos), std::vector<std::string>{"TEXTO 1 2 C10 N v\n"});
    EXPECT_EQ(Textos(in.carga.verso.variaveis), std::vector<std::string>{"MOSTRA 1 2 C10 N x\n"});
    EXPECT_FALSE(VersoInvertido(in));
}

// CONTINUACAO and FINAL open their blocks as VERSO does, in any order; a
// saved format writes them back and reloads to the same lists.
TEST_F(Carga, ContinuationAndFinalBlocksTakeTheLinesAfterThem) {
    const std::string dados = Temporario("");
    // The blocks come in a different order from the one they are saved in, so the comparison with
    // the saved text below also tests the writer's order.
    ASSERT_EQ(Carrega("TABELA 1 2 0.2 5 C10 N 2\nVERSO\nTEXTO 1 1 C10 N termos\n"
                      "CONTINUACAO VERSO\nTEXTO 1 1 C10 N c\nTABELA 1 1 0.2 9 C10 N 2\n"
                      "FINAL\nINPUT 1 9 C10 N 3\n",
                      dados),
              0)
        << msg_;
    EXPECT_EQ(Textos(in.carga.frente.variaveis),
              std::vector<std::string>{"TABELA 1 2 0.2 5 C10 N 2\n"});
    EXPECT_EQ(Textos(in.carga.verso.fixos), std::vector<std::string>{"TEXTO 1 1 C10 N termos\n"});
    EXPECT_EQ(Textos(in.carga.blocos.continuacao.fixos),
              std::vector<std::string>{"TEXTO 1 1 C10 N c\n"});
    EXPECT_EQ(Textos(in.carga.blocos.continuacao.variaveis),
              std::vector<std::string>{"TABELA 1 1 0.2 9 C10 N 2\n"});
    EXPECT_EQ(Textos(in.carga.blocos.final.variaveis),
              std::vector<std::string>{"INPUT 1 9 C10 N 3\n"});
    // Set by the word VERSO after CONTINUACAO. That word is an argument and opens no block: the
    // TEXTO line after it goes to the continuation's list.
    EXPECT_TRUE(in.carga.blocos.continuacao_com_verso);
    // Set because the front itself holds a TABELA; the last load of this test shows that one in
    // the continuation block does not count.
    EXPECT_TRUE(in.carga.blocos.tabela_na_frente);
    const std::string salvo = Temporario("");
    SalvaObjetos(in, salvo.c_str());
    // Written in the order front, continuation, final, back, whatever the order of the file that
    // was loaded. DADOS names the page path of the load.
    EXPECT_EQ(LeArquivo(salvo),
              "DADOS  " + dados +
                  "\nTABELA 1 2 0.2 5 C10 N 2\n"
                  "CONTINUACAO VERSO\nTEXTO 1 1 C10 N c\nTABELA 1 1 0.2 9 C10 N 2\n"
                  "FINAL\nINPUT 1 9 C10 N 3\n"
                  "VERSO\nTEXTO 1 1 C10 N termos\n");
    FinalizaInterp(in);
    // The blocks and the table flag must go with the release, or the next load would begin with
    // those of this one.
    EXPECT_FALSE(TemContinuacao(in) || TemFinal(in) || in.carga.blocos.tabela_na_frente);
    // A table only on a continuation side makes no bill of several sides.
    ASSERT_EQ(Carrega("CONTINUACAO\nTABELA 1 1 0.2 9 C10 N 2\n", dados), 0) << msg_;
    EXPECT_FALSE(in.carga.blocos.tabela_na_frente);
    EXPECT_FALSE(in.carga.blocos.continuacao_com_verso);
}

// A mark range and the texts it lets through. An empty `guardadas` means that the load is expected
// to fail.
struct CasoMarca {
    int ini;
    int fim;
    std::vector<std::string> guardadas;  // the TEXTO texts stored
};

TEST_F(Carga, MarkFilterKeepsTheBlocksOfTheRange) {
    // The last two lines are invalid on purpose: one has an unknown command, the other too few
    // tokens. A range that leaves out mark 4 must load all the same, since dropped lines are not
    // checked.
    const std::string formato =
        "TEXTO 1 1 C10 N antes\n"
        "MARCA 1\nTEXTO 1 1 C10 N um\n"
        "MARCA 2\nTEXTO 1 1 C10 N dois\n"
        "MARCA 3\nTEXTO 1 1 C10 N tres\n"
        "MARCA 4\nTEXTO 1 1 C10 N quatro\nDESCONHECIDO\nTEXTO 1 1\n";
    // The three ranges that end at 0 all let mark 4 in, so a 0 there sets no upper bound. The
    // range 0..1 does have one and stops after "um".
    const std::vector<CasoMarca> casos = {
        {2, 3, {"dois", "tres"}},
        {1, 1, {"um"}},
        // Empty: the unknown command after MARCA 4 is within the range.
        {0, 0, {}},
        {3, 0, {}},
        {0, 1, {"antes", "um"}},
        {-1, 0, {}},
    };
    for (const CasoMarca &caso : casos) {
        SCOPED_TRACE(std::to_string(caso.ini) + ".." + std::to_string(caso.fim));
        DefineFaixaDeMarcas(in, {caso.ini, caso.fim});
        // The mark outlives a load, and each case leaves another one behind. Without this reset
        // "antes", which stands before the first MARCA, would be filtered with the mark of the
        // case before, and the range 0..1 could lose it.
        DefineMarcaDoCarregador(in, 0);
        const int rc = Carrega(formato);
        if (caso.guardadas.empty()) {
            EXPECT_EQ(rc, -1);
            // DESCONHECIDO is the tenth line with a token. The number is the same for the range
            // 3..0, which drops lines before it, so dropped lines are counted too.
            EXPECT_EQ(msg_, "Comando desconhecido [DESCONHECIDO] - linha 10");
            continue;
        }
        ASSERT_EQ(rc, 0) << msg_;
        std::vector<std::string> textos;
        std::vector<std::string> marcas;
        for (const std::string &l : Textos(in.carga.frente.fixos)) {
            // "TEXTO 1 1 C10 N " takes 16 characters and the line end one more. The line for "um"
            // has 19, so 19 - 17 = 2 characters are taken from offset 16.
            if (l.rfind("TEXTO", 0) == 0) textos.push_back(l.substr(16, l.size() - 17));
            if (l.rfind("MARCA", 0) == 0) marcas.push_back(l);
        }
        // For 0..1 there are two texts but only one MARCA line, as "antes" stands before any mark;
        // the count below allows for that.
        EXPECT_EQ(textos, caso.guardadas);
        // The MARCA lines of the range are stored as well.
        EXPECT_EQ(marcas.size(), caso.guardadas.size() - (caso.guardadas[0] == "antes" ? 1 : 0));
        FinalizaInterp(in);
    }
}

TEST_F(Carga, MarkCarriesOverToTheNextLoad) {
    // In the first load x comes before MARCA 2 and is dropped, while the MARCA line itself is
    // within the range and is stored.
    DefineFaixaDeMarcas(in, {2, 2});
    ASSERT_EQ(Carrega("TEXTO 1 1 C10 N x\nMARCA 2\n"), 0) << msg_;
    EXPECT_EQ(Textos(in.carga.frente.fixos), std::vector<std::string>{"MARCA 2\n"});
    FinalizaInterp(in);
    // Lines before the first MARCA line are filtered with the mark left by
    // the previous load.
    ASSERT_EQ(Carrega("TEXTO 1 1 C10 N y\nMARCA 3\nTEXTO 1 1 C10 N z\n"), 0) << msg_;
    // The mark 2 of the first load has survived FinalizaInterp, so y passes. MARCA 3 then shuts
    // out both itself and z.
    EXPECT_EQ(Textos(in.carga.frente.fixos), std::vector<std::string>{"TEXTO 1 1 C10 N y\n"});
    // A MARCA line moves the mark even when the range keeps the line out of the list.
    EXPECT_EQ(MarcaDoCarregador(in), 3);
}

TEST_F(Carga, TracesEveryLineAndEveryCommand) {
    // The trace goes to a plain function, so the text is kept in a static:
    // emptied here, or a repeated run would find the last run's lines first.
    static std::string traco;
    traco.clear();
    DestinoDiag destino;
    // The lambda captures nothing, which is what lets it become a plain function; it reaches
    // `traco` because that is static.
    destino.trace = [](std::string_view linha) { traco += linha; };
    const DestinoDiag antes = DefineDestinoDiag(destino);
    const int rc = Carrega("\n# c\nTEXTO 1 2 C10 N x\nMARCA 9\n", "");
    // Restored before the ASSERT, which would leave the test at once and let later tests trace
    // into this string.
    DefineDestinoDiag(antes);
    ASSERT_EQ(rc, 0) << msg_;
    // Each line read is traced whole, so its own line end falls inside the brackets and the
    // closing one starts a new line. The empty first line gives an interp3 entry but no interp4,
    // as it holds no command.
    EXPECT_EQ(traco, "interp1 [" + formato_ +
                         "]\n"
                         "interp2 []\n"
                         "interp3 [\n]\n"
                         "interp3 [# c\n]\n"
                         "interp4 [#]\n"
                         "interp3 [TEXTO 1 2 C10 N x\n]\n"
                         "interp4 [TEXTO]\n"
                         "interp3 [MARCA 9\n]\n"
                         "interp4 [MARCA]\n");
}

// The dot is looked for after the last slash only: "dir.d/form" gets the extension added and its
// folder name is left alone. With several dots the last one counts, so "a.b.fmt" becomes
// "a.b.dad".
TEST(NomeDosDadosTest, ReplacesTheExtensionOfTheLastComponent) {
    EXPECT_EQ(NomeDosDados("form.fmt"), "form.dad");
    EXPECT_EQ(NomeDosDados("form"), "form.dad");
    EXPECT_EQ(NomeDosDados("./form.fmt"), "./form.dad");
    EXPECT_EQ(NomeDosDados("dir.d/form"), "dir.d/form.dad");
    EXPECT_EQ(NomeDosDados("a.b.fmt"), "a.b.dad");
    EXPECT_EQ(NomeDosDados("dir/.fmt"), "dir/.dad");
}

TEST_F(Carga, EditingAppendsAndReplacesTheNewLine) {
    // With no line added yet there is nothing to replace, and the call must not add one.
    AtualizaNovo(in, "nothing to replace\n");
    EXPECT_FALSE(TemObjsff(in));
    ASSERT_EQ(Carrega("TEXTO 1 1 C10 N a\n"), 0) << msg_;
    IncluiObjFixFrente(in, "LINHA 1 1 2 2\n");
    IncluiObjFixVerso(in, "TEXTO 1 1 C10 N verso\n");
    // Replaces the line added last, whichever side it went to: here the one on the back, while
    // LINHA on the front stays as it is.
    AtualizaNovo(in, "RETANG 1 1 1 1 0 1\n");
    EXPECT_EQ(Textos(in.carga.frente.fixos),
              (std::vector<std::string>{"TEXTO 1 1 C10 N a\n", "LINHA 1 1 2 2\n"}));
    EXPECT_EQ(Textos(in.carga.verso.fixos), std::vector<std::string>{"RETANG 1 1 1 1 0 1\n"});
    EXPECT_TRUE(TemObjsfv(in));
    EXPECT_FALSE(TemObjsvv(in));
    FinalizaInterp(in);
    // The interpreter must have forgotten the added line by now, as its list is gone and a
    // replacement would write to a released entry.
    AtualizaNovo(in, "after release\n");
    EXPECT_FALSE(TemObjsff(in) || TemObjsfv(in));
}

TEST_F(Carga, SavedFormatReloadsToTheSameLists) {
    const std::string dados = Temporario("");
    ASSERT_EQ(Carrega("# comment\nPAPEL A4\nTEXTO 1 1 C10 N a\nINPUT 1 2 C10 N 1\nLINHA 1 1 2 2\n"
                      "VERSO NORMAL\nMOSTRA 1 1 C10 N v\nRETANG 1 1 1 1 0 1\n",
                      dados),
              0)
        << msg_;
    // Taken before FinalizaInterp, as copies, to compare with the lists after the reload.
    const std::vector<std::string> listas[] = {
        Textos(in.carga.frente.fixos), Textos(in.carga.verso.fixos),
        Textos(in.carga.frente.variaveis), Textos(in.carga.verso.variaveis)};
    const std::string salvo = Temporario("");
    SalvaObjetos(in, salvo.c_str());
    // The comment and PAPEL are not stored as objects and so are not written. On each side the
    // fixed objects come before the variable ones, which moves LINHA ahead of INPUT, and VERSO is
    // written without its NORMAL.
    EXPECT_EQ(LeArquivo(salvo), "DADOS  " + dados +
                                    "\n"
                                    "TEXTO 1 1 C10 N a\nLINHA 1 1 2 2\nINPUT 1 2 C10 N 1\n"
                                    "VERSO\n"
                                    "RETANG 1 1 1 1 0 1\nMOSTRA 1 1 C10 N v\n");
    FinalizaInterp(in);

    msg_.clear();
    // Loads the saved file itself, without a page path, so the DADOS line that was written must
    // name a file that can be opened.
    ASSERT_EQ(InicializaInterp(in, ajustes_, salvo.c_str(), "", msg_), 0) << msg_;
    EXPECT_EQ(Textos(in.carga.frente.fixos), listas[0]);
    EXPECT_EQ(Textos(in.carga.verso.fixos), listas[1]);
    EXPECT_EQ(Textos(in.carga.frente.variaveis), listas[2]);
    EXPECT_EQ(Textos(in.carga.verso.variaveis), listas[3]);
}

TEST_F(Carga, SavedFormatNamesItsDataAfterItselfAndWritesVersoForAnyBackObject) {
    std::string pasta = ::testing::TempDir() + "int_test_XXXXXX";
    // mkdtemp writes the real name over the X characters in the string's own buffer, so `salvo`
    // can be built only after this call.
    ASSERT_NE(mkdtemp(pasta.data()), nullptr);
    const std::string salvo = pasta + "/salvo.fmt";

    // One variable object on the back is enough for VERSO to be written. With no data file known,
    // DADOS takes the name of the saved file with the extension .dad.
    ASSERT_EQ(Carrega("VERSO\nMOSTRA 1 1 C10 N v\n"), 0) << msg_;
    SalvaObjetos(in, salvo.c_str());
    EXPECT_EQ(salvo, pasta + "/salvo.fmt");  // the caller's path is kept
    EXPECT_EQ(LeArquivo(salvo), "DADOS  " + pasta + "/salvo.dad\nVERSO\nMOSTRA 1 1 C10 N v\n");
    FinalizaInterp(in);

    ASSERT_EQ(Carrega("TEXTO 1 1 C10 N a\n"), 0) << msg_;
    IncluiObjFixFrente(in, "LINHA 1 1 2 2");  // no line end: runs into the next line
    SalvaObjetos(in, salvo.c_str());
    // The writer puts out the stored text as it is and adds no line end of its own.
    EXPECT_EQ(LeArquivo(salvo), "DADOS  " + pasta + "/salvo.dad\nTEXTO 1 1 C10 N a\nLINHA 1 1 2 2");
    SalvaObjetos(in, (pasta + "/nao/existe.fmt").c_str());  // cannot be created: nothing happens
    std::remove(salvo.c_str());
    // rmdir succeeds only on an empty folder, so this also shows that the saves left nothing else
    // there: salvo.dad was named in the format but not created.
    EXPECT_EQ(rmdir(pasta.c_str()), 0);
}

}  // namespace
