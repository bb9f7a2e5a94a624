#include "driver/verifica.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/teste.h"
#include "interp/comandos.h"
#include "interp/int.h"
#include "interp/int_priv.h"

namespace {

using namespace std::string_literals;

// A scratch folder of this test process, the working directory while a case
// runs, so that the files of a case are named as a user names them.
class Pasta {
  public:
    Pasta() {
        caminho_ = ::testing::TempDir() + "verifica" + std::to_string(::getpid());
        ::mkdir(caminho_.c_str(), 0700);
        char cwd[4096];
        antes_ = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
        EXPECT_EQ(::chdir(caminho_.c_str()), 0);
    }
    ~Pasta() {
        EXPECT_EQ(::chdir(antes_.c_str()), 0);
        std::system(("rm -rf '" + caminho_ + "'").c_str());
    }
    static void Grava(const std::string &nome, const std::string &conteudo) {
        GravaArquivo(nome, conteudo);
    }

  private:
    std::string caminho_, antes_;
};

struct Caso {
    const char *nome;
    std::string formato;
    std::string spool;  // empty: the format file alone
    // The finding the case must give: file, physical line, column, kind and
    // a piece of its text. An empty `trecho`: no finding at all.
    std::string arquivo;
    int linha;
    int coluna;
    bool erro;
    std::string trecho;
    bool utf8 = false;
};

// A BMP of 24 bits per pixel: the renderer draws one-bit BMPs (and PNGs).
std::string BmpColorido() {
    std::string b(54, '\0');
    b[0] = 'B', b[1] = 'M', b[28] = 24;
    return b;
}

// A one-bit BMP with an OS/2 header (12 bytes): the renderer does not read it.
std::string BmpOs2() {
    std::string b(36, '\0');
    b[0] = 'B', b[1] = 'M', b[2] = 36, b[10] = 32;           // file size, pixel data offset
    b[14] = 12, b[18] = 8, b[20] = 1, b[22] = 1, b[24] = 1;  // header size, 8 x 1, planes, bits
    return b;
}

const std::string kSpool =
    ".secao 1\nJOSE DA SILVA\n.secao 2\nRua A, 10\n.secao 3\n10/01/2027\n"
    "\f\n.secao 1\nMARIA\n.secao 2\nRua B, 5\n.secao 3\n11/01/2027\n";

// The mistakes a newcomer makes, each in a small format file.
const std::vector<Caso> &Casos() {
    static const std::vector<Caso> casos = {
        {"clean",
         "# A clean format.\n\nTEXTO 1 1 A10 N \"Aviso\"\nINPUT 1 2 A10 \"\" 1\n"
         "CAPTURA 2 rua:1:30\nMOSTRA 1 3 A10 \"\" rua\n",
         kSpool, "", 0, 0, false, ""},
        {"decimal comma", "# blank and comment lines count\n\nLINHA 1 1,6 7.5 1.6\n", "", "f.fmt",
         3, 9, false, "numero com virgula [1,6]; a conversao le 1.00, use ponto [1.6]"},
        {"letters in a number", "TEXTO 1 2cm A10 N x\n", "", "f.fmt", 1, 9, false,
         "[2cm] nao e um numero; a conversao le 2.00"},
        {"empty number", "RETANG 1 1 2 2 \"\" 1\n", "", "f.fmt", 1, 16, false,
         "numero vazio; a conversao le 0"},
        {"decimal where a whole number goes", "LINHA 1 1 2 1 1.5\n", "", "f.fmt", 1, 15, false,
         "[1.5] deve ser um numero inteiro; a conversao le 1"},
        {"lower-case c does not centre", "TEXTO c 1 A10 N x\n", "", "f.fmt", 1, 7, false,
         "centralizar e C maiusculo"},
        {"unterminated quote", "TEXTO 1 1 A10 N \"Aviso de entrega\nLINHA 1 1 2 1\n", "", "f.fmt",
         1, 17, false, "aspas sem fechamento"},
        {"misspelt MOSTRA variable", "CAPTURA 1 nome:1:20\nMOSTRA 1 1 A10 N nmoe\n", kSpool,
         "f.fmt", 2, 18, false, "a variavel [nmoe] nao e capturada"},
        {"misspelt CODBAR2 variable",
         "CAPTURA 1 cod:1:5\nCODBAR2 1 1 50 I25 cdo\nMOSTRA 1 1 A N cod\n", "", "f.fmt", 2, 20,
         false, "CODBAR2: a variavel [cdo] nao e capturada"},
        {"misspelt MD5V variable",
         "CAPTURA 1 a:1:5 b:6:5\nMOSTRA 1 1 A N b\nMD5V 1 1 C10 N N5 a N5 x - c - d - e - f\n", "",
         "f.fmt", 3, 24, false, "MD5V: a variavel [x] nao e capturada"},
        {"MD5V looks at six pairs only",
         "CAPTURA 1 a:1:5\nMD5V 1 1 C10 N N5 a - b - c - d - e - f N5 zz\n", "", "", 0, 0, false,
         ""},
        {"captured, never used", "CAPTURA 1 nome:1:20 sobra:21:5\nMOSTRA 1 1 A10 N nome\n", "",
         "f.fmt", 1, 21, false, "a variavel [sobra] nao e usada"},
        {"a section the pages never have",
         "INPUT 1 1 A10 \"\" 1\nINPUT 1 2 A10 \"\" 9\nINPUT 1 3 A10 \"\" 2\nINPUT 1 4 A10 \"\" 3\n",
         kSpool, "f.fmt", 2, 1, false,
         "INPUT le a secao 9, que falta em 2 paginas (a primeira: job 1, pagina 1): a busca vai "
         "ate o fim da pagina"},
        {"a continuation table of another section",
         "TABELA 1 1 0.2 2 C10 N 2\nCONTINUACAO\nTABELA 1 1 0.2 2 C10 N 3\n", "", "f.fmt", 3, 24,
         false, "TABELA do bloco CONTINUACAO le a secao 3, a da frente a secao 2"},
        {"a continuation table of the same section",
         "TABELA 1 1 0.2 2 C10 N 2\nCONTINUACAO\nTABELA 1 1 0.2 2 C10 N 2\n", "", "", 0, 0, false,
         ""},
        {"a section whose header is followed by the page end",
         "INPUT 1 1 A10 \"\" 1\nINPUT 1 2 A10 \"\" 7\nINPUT 1 3 A10 \"\" 1\n",
         ".secao 1\na\nb\n.secao 7\n\f\n.secao 1\nc\n.secao 7\nx\n", "f.fmt", 2, 1, false,
         "INPUT le a secao 7, que esta vazia em 1 pagina (a primeira: job 1, pagina 1)"},
        // Section 0 that reads on to the page end ends the page for the
        // sections read after it.
        {"section 0 past the page end",
         "INPUT 1 1 A10 \"\" 1\nINPUT 1 2 A10 \"\" 0\nINPUT 1 3 A10 \"\" 0\nINPUT 1 4 A10 \"\" "
         "0\nINPUT 1 5 A10 \"\" 1\n",
         ".secao 1\na\nb\n", "f.fmt", 4, 1, false,
         "INPUT le alem do fim da pagina em 1 pagina (a primeira: job 1, pagina 1); 1 leitura "
         "seguinte fica vazia"},
        // More reads than the table has rows: the rows left over come out
        // empty and the next section is still found.
        {"a short table", "INPUT 1 1 A10 \"\" 1\nINPUT 1 2 A10 \"\" 1\nINPUT 1 3 A10 \"\" 2\n",
         kSpool, "", 0, 0, false, ""},
        // Fewer reads than the table has rows: the rows left over are lost.
        // Blank lines hold nothing to lose.
        {"a table longer than its rows", "INPUT 1 1 A10 \"\" 1\nINPUT 1 2 A10 \"\" 1\n",
         ".secao 1\na\nb\n\nc\nd\n.secao 2\nz\n", "f.fmt", 2, 1, false,
         "secao 1: 2 linhas nao lidas (job 1, pagina 1); o INPUT e o ultimo objeto que le a "
         "secao"},
        {"a section no object reads, and blank lines left", "INPUT 1 1 A10 \"\" 1\n",
         ".secao 1\na\n \n.secao 7\nx\ny\n", "", 0, 0, false, ""},
        {"a data line that begins with a full stop", "INPUT 1 1 A10 \"\" 1\nINPUT 1 2 A10 \"\" 1\n",
         ".secao 1\nTotal\n.50 de desconto\n", "f.fmt", 2, 1, false,
         "ate a linha [.50 de desconto], que comeca com ponto"},
        {"byte order mark", "\xEF\xBB\xBFTEXTO 1 1 A10 N x\n", "", "f.fmt", 1, 1, false,
         "marca de ordem de bytes (BOM)"},
        {"byte order mark: the loader's error", "\xEF\xBB\xBFTEXTO 1 1 A10 N x\n", "", "f.fmt", 1,
         1, true,
         "Comando desconhecido [\xEF\xBB\xBFTEXTO]; quis dizer TEXTO? (na conversao: linha 1)"},
        {"UTF-8 format file", "TEXTO 1 1 A10 N \"Cobran\303\247a\"\n", "", "f.fmt", 1, 24, false,
         "texto em UTF-8 lido como ISO-8859-1"},
        {"UTF-8 spool", "INPUT 1 1 A10 \"\" 0\n", "Jos\xC3\xA9\nS\xC3\xA3o Paulo\n", "s.txt", 1, 4,
         false, "use --utf8"},
        {"ISO-8859-1 read with --utf8", "TEXTO 1 1 A10 N \"Cobran\347a\"\n", "", "f.fmt", 1, 24,
         false, "tire o --utf8", true},
        // The first character is found whole: neither a later one nor a byte
        // of its own sequence is taken for it.
        {"UTF-8 spool: the first accent's place", "INPUT 1 1 A10 \"\" 0\n",
         "Jos\303\251\342\202\254\n", "s.txt", 1, 4, false, "use --utf8"},
        {"ISO-8859-1 after UTF-8, read with --utf8", "INPUT 1 1 A10 \"\" 0\n",
         "Jos\303\251 Jos\351\n", "s.txt", 1, 9, false, "1 byte que nao forma UTF-8", true},
        {"a character ISO-8859-1 lacks, read with --utf8", "INPUT 1 1 A10 \"\" 0\n",
         "Pre\303\247o \316\251 \342\202\254 5\n", "s.txt", 1, 7, false,
         "1 caractere sem equivalente em ISO-8859-1 com --utf8: sai como ?", true},
        {"unknown command", "# x\nLINAH 1 1 2 2\n", "", "f.fmt", 2, 1, true,
         "Comando desconhecido [LINAH]; quis dizer LINHA? (na conversao: linha 2)"},
        {"lower-case command", "  texto 1 1 A10 N x\n", "", "f.fmt", 1, 3, true,
         "Comando desconhecido [texto]; quis dizer TEXTO?"},
        {"no near command", "XYZZYQ 1\n", "", "f.fmt", 1, 1, true,
         "Comando desconhecido [XYZZYQ] (na conversao"},
        {"wrong count", "\nLINHA 1 1 2\n", "", "f.fmt", 2, 1, true,
         "Numero de argumentos invalido: LINHA com 4 tokens, pede 5 ou 6"},
        {"an error, and a spool of two jobs", "TEXTO 1 1 A10 N x\nINP$T 1 2 A10 \"\" 0\n",
         "APA00QTD00\nprimeiro\n\f\nAPA00QTD00\nsegundo\n", "f.fmt", 2, 1, true,
         "Comando desconhecido [INP$T]; quis dizer INPUT?"},
        {"every error, not only the first", "LINAH 1 1 2 2\nRETANG 1 1\n", "", "f.fmt", 2, 1, true,
         "RETANG com 3 tokens, pede 7"},
        {"error in a line no job uses", "MARCA 1\nTEXTO 1 1 A10 N x\nMARCA 2\nLINAH 1 1 2 2\n",
         "APA01QTD01\nlinha\n", "f.fmt", 4, 1, false, "nenhum job deste spool usa a linha"},
        {"a block no job selects", "MARCA 1\nTEXTO 1 1 A10 N x\nMARCA 2\nTEXTO 1 2 A10 N y\n",
         "APA01QTD01\nlinha\n", "f.fmt", 3, 1, false,
         "o bloco MARCA 2 nao e usado por nenhum job do spool (faixas 1-1)"},
        {"objects before the first MARCA", "TEXTO 1 1 A10 N x\nMARCA 1\nTEXTO 1 2 A10 N y\n", "",
         "f.fmt", 1, 1, false, "linhas antes da primeira MARCA"},
        {"mark 0 beside positive marks", "MARCA 1\nTEXTO 1 1 A N x\nMARCA 0\nTEXTO 1 2 A N y\n", "",
         "f.fmt", 3, 7, false, "MARCA 0: nenhum job com faixa de marcas usa este bloco"},
        {"outside the paper", "PAPEL A4\nRETANG 1 10 2 2 0 1\n", "", "f.fmt", 2, 15, false,
         "RETANG fora do papel: y chega a 12.00, o papel A4 RETRATO tem 8.27 x 11.69 pol"},
        {"landscape paper", "ORIENTACAO PAISAGEM\nTEXTO 10 1 A10 N x\n", "", "f.fmt", 2, 7, false,
         ""},  // 10 in fits across a landscape letter sheet: no finding
        // The paper is the document's: the last PAPEL and ORIENTACAO count,
        // wherever they stand.
        {"paper set after the objects", "TEXTO 1 11.5 A10 N x\nPAPEL A4\n", "", "", 0, 0, false,
         ""},
        {"the last orientation counts",
         "ORIENTACAO PAISAGEM\nTEXTO 10 1 A10 N x\nORIENTACAO RETRATO\n", "", "f.fmt", 2, 7, false,
         "TEXTO fora do papel: x chega a 10.00, o papel CARTA RETRATO tem 8.50 x 11.00 pol"},
        {"unknown paper", "PAPEL OFICIO\n", "", "f.fmt", 1, 7, false,
         "PAPEL [OFICIO] nao muda o papel"},
        {"section above 32", "INPUT 1 1 A10 \"\" 40\n", "", "f.fmt", 1, 18, false,
         "secao 40 nao existe (1 a 32)"},
        {"capture beyond the line",
         "CAPTURA 1 nome:1:20 uf:30:2\nMOSTRA 1 1 A N nome\nMOSTRA 1 2 A N uf\n", kSpool, "f.fmt",
         1, 21, false, "CAPTURA uf:30:2 comeca depois do fim da linha capturada (13 caracteres)"},
        {"capture spec without its fields", "CAPTURA 1 nome\nMOSTRA 1 1 A N nome\n", "", "f.fmt", 1,
         11, false, "[nome] nao tem a forma nome:inicio:tamanho"},
        {"barcode the kind cannot encode", "CODBAR 1 1 50 I25 1\n", kSpool, "f.fmt", 1, 1, false,
         "CODBAR: [JOSE] nao se codifica em I25 (numero par de algarismos) em 2 paginas"},
        {"odd digit count for I25", "CODBAR 1 1 50 I25 1\n", ".secao 1\n123\n", "f.fmt", 1, 1,
         false, "CODBAR: [123] nao se codifica em I25"},
        {"unknown barcode kind", "CODBAR 1 1 50 EAN13 1\n", "", "f.fmt", 1, 15, false,
         "tipo de codigo de barras [EAN13] desconhecido (I25, 25, ITF, 2OF5, I2OF5, C128, 128, "
         "128C, CODE128, C39, 39, CODE39)"},
        // A matrix symbol takes the whole line, blanks inside; a control byte
        // no kind carries, in a matrix symbol as in a linear one.
        {"QR code of a whole line", "QRCODE 1 1 1.5 1\nDATAMATRIX2 3 1 1 v\nCAPTURA 1 v:1:9\n",
         ".secao 1\n  Pagamento a\xe7ougue 12,50  \n", "", 0, 0, false, ""},
        {"control byte in a QR code", "QRCODE 1 1 1.5 1\n", ".secao 1\nPagamento\x01 12\n", "f.fmt",
         1, 1, false,
         "QRCODE: [Pagamento\x01 12] nao se codifica em QR Code (ate 2331 bytes, sem bytes de "
         "controle)"},
        {"control byte in Code 128", "CODBAR 1 1 50 C128 1\n",
         ".secao 1\nAB\x02"
         "12\n",
         "f.fmt", 1, 1, false,
         "CODBAR: [AB\x02"
         "12] nao se codifica em Code 128 (ASCII imprimivel)"},
        {"QR code past the paper", "DATAMATRIX 7.5 1 1.5 1\n", "", "f.fmt", 1, 18, false,
         "DATAMATRIX fora do papel: x chega a 9.00"},
        {"a matrix kind in CODBAR", "CODBAR 1 1 50 qr 1\n", "", "f.fmt", 1, 15, false,
         "CODBAR: [qr] e um codigo bidimensional, que QRCODE e DATAMATRIX desenham"},
        {"barcode module", "CODBAR 1 1 50 C128 1 0,02\n", "", "f.fmt", 1, 22, false, "0,02"},
        // The renderer draws every usual name of a kind, in any case.
        {"usual kind names", "CODBAR 1 1 50 itf 1\nCODBAR 1 2 50 Code128 1\nCODBAR 1 3 50 39 1\n",
         ".secao 1\n1234\n5678\n90\n", "", 0, 0, false, ""},
        // '*' starts and stops a Code 39 symbol: inside it, no reader decodes it.
        {"a star in Code 39", "CODBAR 1 1 50 CODE39 1\n", ".secao 1\nAB*12\n", "f.fmt", 1, 1, false,
         "CODBAR: [AB*12] nao se codifica em Code 39 (maiusculas, algarismos e - . $ / + % "
         "espaco)"},
        {"missing image", "IMAGEM 1 1 2 1 logo.bmp\n", "", "f.fmt", 1, 16, false,
         "IMAGEM: o arquivo [logo.bmp] nao existe"},
        {"OS/2 header", "IMAGEM 1 1 2 1 os2.bmp\n", "", "f.fmt", 1, 16, false,
         "IMAGEM: o arquivo [os2.bmp] e um BMP de cabecalho OS/2, que o renderizador nao le"},
        {"image not monochrome", "IMAGEM 1 1 2 1 cor.bmp\n", "", "f.fmt", 1, 16, false,
         "e um BMP de 24 bits por ponto, nao monocromatico"},
        // The loader stops reading a line at a NUL byte; the next line is
        // still the next physical line.
        {"a NUL byte in a line", "TEXTO 1 1 A10 N \"a\0b\"\nLINHA 1 1 2\n"s, "", "f.fmt", 2, 1,
         true, "LINHA com 4 tokens"},
        {"a job's mark range leaves out a format without MARCA", "INPUT 1 1 A10 \"\" 1\n",
         "APA01QTD01\n.secao 1\nJOSE\n", "f.fmt", 0, 0, false,
         "nenhum objeto do formato entra em 1 job do spool (o primeiro: job 1, faixa 1-1)"},
        {"the last line without a line end is whole", "LINHA 1 1 2 2", "", "", 0, 0, false, ""},
    };
    return casos;
}

std::string Mostra(const std::vector<Achado> &achados) {
    std::string s;
    for (const Achado &a : achados)
        s += a.arquivo + ":" + std::to_string(a.linha) + ":" + std::to_string(a.coluna) +
             (a.erro ? " erro: " : " aviso: ") + a.texto + "\n";
    return s;
}

TEST(Verificacao, NewcomerMistakesEachGiveTheirFinding) {
    Pasta pasta;
    Pasta::Grava("cor.bmp", BmpColorido());
    Pasta::Grava("os2.bmp", BmpOs2());
    for (const Caso &c : Casos()) {
        SCOPED_TRACE(c.nome);
        Pasta::Grava("f.fmt", c.formato);
        if (!c.spool.empty()) Pasta::Grava("s.txt", c.spool);
        std::vector<Achado> achados;
        Resumo resumo;
        ASSERT_EQ(
            VerificaArquivos("f.fmt", c.spool.empty() ? nullptr : "s.txt", c.utf8, achados, resumo),
            0);
        if (c.trecho.empty()) {
            EXPECT_TRUE(achados.empty()) << Mostra(achados);
            continue;
        }
        bool achou = false;
        for (const Achado &a : achados)
            achou =
                achou || (a.arquivo == c.arquivo && a.linha == c.linha && a.coluna == c.coluna &&
                          a.erro == c.erro && a.texto.find(c.trecho) != std::string::npos);
        EXPECT_TRUE(achou) << "expected " << c.arquivo << ":" << c.linha << ":" << c.coluna << " "
                           << c.trecho << "\ngot:\n"
                           << Mostra(achados);
    }
}

TEST(Verificacao, TheSummaryCountsJobsPagesSidesAndDrawnObjects) {
    Pasta pasta;
    Pasta::Grava("f.fmt", "TEXTO 1 1 A10 N x\nINPUT 1 2 A10 \"\" 1\nVERSO\nINPUT 1 3 A10 \"\" 9\n");
    Pasta::Grava("s.txt", kSpool);
    std::vector<Achado> achados;
    Resumo resumo;
    ASSERT_EQ(VerificaArquivos("f.fmt", "s.txt", false, achados, resumo), 0);
    EXPECT_EQ(resumo.jobs, 1);
    EXPECT_EQ(resumo.paginas, 2);
    EXPECT_EQ(resumo.lados, 4);
    EXPECT_EQ(resumo.objetos, 4);  // the text and the field, twice; section 9 draws nothing
}

// A MARCA 0 block that no job of the spool uses is one finding, the spool's,
// and a range that many jobs share is named once.
TEST(Verificacao, AnUnusedMarkBlockIsOneFinding) {
    Pasta pasta;
    Pasta::Grava("f.fmt", "MARCA 1\nTEXTO 1 1 A10 N um\nMARCA 0\nTEXTO 1 2 A10 N zero\n");
    Pasta::Grava("s.txt", "APA01QTD01\nA\nAPA01QTD01\nB\nAPA01QTD01\nC\n");
    std::vector<Achado> achados;
    Resumo resumo;
    ASSERT_EQ(VerificaArquivos("f.fmt", "s.txt", false, achados, resumo), 0);
    ASSERT_EQ(achados.size(), 1u) << Mostra(achados);
    EXPECT_EQ(achados[0].linha, 3);
    EXPECT_EQ(achados[0].coluna, 1);
    EXPECT_EQ(achados[0].texto, "o bloco MARCA 0 nao e usado por nenhum job do spool (faixas 1-1)");
}

// A check owns what it learnt: two held at once, their steps interleaved,
// each give the findings they give alone, under their own file's name.
TEST(Verificacao, TwoChecksHeldAtOnceKeepTheirOwnFindings) {
    Pasta pasta;
    Pasta::Grava("a.fmt", "INPUT 1 1 A10 \"\" 9\nTEXTO 1 2 A10 N \"aberto\n");
    Pasta::Grava("b.fmt", "INPUT 1 1 A10 \"\" 1\nINPUT 1 2 A10 \"\" 7\nTEXTO x 2 A10 N y\n");
    Pasta::Grava("p.txt", ".secao 1\nJOSE\n\f\n.secao 1\nMARIA\n");
    const int fd = ::open("p.txt", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    Interpretador in;
    AjustesPagina ajustes;
    Resumo resumo;
    std::string msg;
    auto sozinha = [&](const char *formato) {
        Verificacao v;
        std::vector<Achado> achados;
        EXPECT_EQ(VerificaFormato(v, ajustes, formato, false, achados, msg), 0);
        EXPECT_EQ(VerificaJob(v, in, ajustes, formato, "p.txt", fd, 1, resumo, msg), 0);
        ConcluiVerificacao(v, true, achados);
        return Mostra(achados);
    };
    const std::string so_a = sozinha("a.fmt"), so_b = sozinha("b.fmt");
    EXPECT_NE(so_a.find("a.fmt:1:1 aviso: INPUT le a secao 9, que falta em 2 paginas"),
              std::string::npos)
        << so_a;
    EXPECT_NE(so_a.find("a.fmt:2:"), std::string::npos) << so_a;
    EXPECT_NE(so_b.find("b.fmt:2:1 aviso: INPUT le a secao 7"), std::string::npos) << so_b;
    EXPECT_NE(so_b.find("b.fmt:3:"), std::string::npos) << so_b;

    Verificacao a, b;
    std::vector<Achado> de_a, de_b;
    ASSERT_EQ(VerificaFormato(a, ajustes, "a.fmt", false, de_a, msg), 0);
    ASSERT_EQ(VerificaFormato(b, ajustes, "b.fmt", false, de_b, msg), 0);
    ASSERT_EQ(VerificaJob(b, in, ajustes, "b.fmt", "p.txt", fd, 1, resumo, msg), 0);
    ASSERT_EQ(VerificaJob(a, in, ajustes, "a.fmt", "p.txt", fd, 1, resumo, msg), 0);
    ConcluiVerificacao(b, true, de_b);
    ConcluiVerificacao(a, true, de_a);
    ::close(fd);
    EXPECT_EQ(Mostra(de_a), so_a);
    EXPECT_EQ(Mostra(de_b), so_b);
}

// Four format files: each job is checked against the one the conversion
// picks for it (a short report, a numbered one), so a section that only the
// other kind of bill has is no finding, and a real one is the picked file's.
TEST(Verificacao, FourFormatFilesCheckEachJobAgainstItsOwn) {
    Pasta pasta;
    Pasta::Grava("curto.fmt", "INPUT 1 1 A10 \"\" 1\n");
    Pasta::Grava("longo.fmt", "INPUT 1 1 A10 \"\" 0\n");
    Pasta::Grava("num.fmt", "INPUT 1 1 A10 \"\" 5\nINPUT 1 2 A10 \"\" 6\n");
    Pasta::Grava("s.txt",
                 "APA00QTD00\n.secao 1\nconta\nAPA00QTD00\n   PAG. 1\n.secao 5\nextrato\n"
                 "APA00QTD00\n   PAG. 2\n.secao 5\nextrato\n.secao 6\nsaldo\n");
    std::vector<Achado> achados;
    Resumo resumo;
    std::vector<std::pair<const char *, size_t>> por_formato;
    ASSERT_EQ(VerificaArquivos({"curto.fmt", "longo.fmt", "num.fmt", "num.fmt"}, "s.txt", false,
                               achados, resumo, por_formato),
              0);
    EXPECT_EQ(resumo.jobs, 3);
    ASSERT_EQ(achados.size(), 1u) << Mostra(achados);
    EXPECT_EQ(achados[0].arquivo, "num.fmt");
    EXPECT_EQ(achados[0].linha, 2);
    EXPECT_NE(achados[0].texto.find("secao 6, que falta em 1 pagina (a primeira: job 2, pagina 1)"),
              std::string::npos)
        << achados[0].texto;
    // A file named twice is checked once.
    ASSERT_EQ(por_formato.size(), 3u);
    EXPECT_EQ(por_formato[2].second, 1u);
}

// The check mode's tokens are the loader's, with their columns.
TEST(Verificacao, TokensWithColumnsAreTheLoadersTokens) {
    const std::vector<std::string> textos = {
        "TEXTO 1 2 C10 N \"ola mundo\"\n",
        "  a\t\tb  c\r\n",
        "a \"\"\n",
        "a \"x\"y z\n",
        "\"x\" y\n",
        "a \"never closed\n",
        "a \"tab\tb\n",
        "a b",
        "",
        " \t\r\n",
    };
    for (const std::string &t : textos) {
        SCOPED_TRACE(t);
        std::vector<Token> tokens;
        SeparaComPosicoes(t, 0, tokens);
        Tokens args;
        SeparaArgs(t, args);
        std::vector<std::string> deles, nossos;
        for (Lista *a = args.primeiro; a != nullptr; a = a->next)
            deles.emplace_back(a->text);
        for (const Token &k : tokens)
            nossos.push_back(k.texto);
        EXPECT_EQ(nossos, deles);
    }
    std::vector<Token> tokens;
    SeparaComPosicoes("  TEXTO 1 \"a b\"\n", 10, tokens);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].coluna, 13);
    EXPECT_EQ(tokens[2].coluna, 21);
    EXPECT_TRUE(tokens[2].citado);
    EXPECT_EQ(tokens[2].fim, '"');
}

TEST(Verificacao, NearestCommand) {
    const std::pair<const char *, const char *> casos[] = {
        {"LINAH", "LINHA"},    {"texto", "TEXTO"}, {"RETANGULO", "RETANG"},
        {"CAPTUR", "CAPTURA"}, {"MD5X", "MD5"},    {"SALTA-PAGINA", "SALTA_PAGINA"},
        {"XYZZYQ", ""},        {"", ""},
    };
    for (auto [token, esperado] : casos)
        EXPECT_EQ(ComandoMaisProximo(token), esperado) << token;
}

}  // namespace

namespace {

// Every command of the table says what its arguments are, no more of them
// than it takes, and where its drawn content lies.
TEST(Verificacao, EveryCommandHasItsArgumentKinds) {
    for (const DefComando &c : Comandos()) {
        SCOPED_TRACE(std::string(c.nome));
        EXPECT_EQ(&DefinicaoDe(c.comando), &c);
        if (c.maximo != kSemLimite) {
            EXPECT_LE(static_cast<int>(c.argumentos.size()) + 1, c.maximo);
        }
        EXPECT_EQ(c.argumentos.find_first_not_of("XDISVCKATPOM"), std::string_view::npos);
        // What is drawn lies among the tokens the command needs.
        EXPECT_LT(c.conteudo, c.minimo);
        if (c.conteudo != 0) {
            EXPECT_NE(c.desenho, Desenho::Nada);
        }
    }
}

}  // namespace

namespace {

// A spool looked at piece by piece gives the finding, and its place, of the
// whole file at once, whatever the pieces.
TEST(Verificacao, EncodingFoundAlikeInPiecesOfAnySize) {
    const std::string textos[] = {
        "\xEF\xBB\xBF"
        "abc\nde \xC3\xA7"
        "a\n",                                                // UTF-8 after a byte order mark
        "linha 1\nlinha 2 caf\xE9 \xE7\n\xC3\xA9\n",          // ISO-8859-1 mostly
        "a\n\xC3\xA9\xE2\x86\x92 b\xE9\n\xF0\x9F\x98\x80\n",  // past the 8-bit set, a stray byte
    };
    for (const std::string &t : textos) {
        for (bool utf8 : {false, true}) {
            std::vector<Achado> inteiro;
            VerificaCodificacao("s", t, utf8, inteiro, true);
            for (size_t pedaco = 1; pedaco <= t.size(); ++pedaco) {
                SCOPED_TRACE(std::to_string(pedaco));
                Codificacao c;
                c.caracteres = utf8;
                for (size_t i = 0; i < t.size(); i += pedaco)
                    VarreCodificacao(c, std::string_view(t).substr(i, pedaco), false);
                VarreCodificacao(c, "", true);
                std::vector<Achado> partes;
                ConcluiCodificacao(c, "s", utf8, partes, true);
                ASSERT_EQ(partes.size(), inteiro.size());
                for (size_t k = 0; k < partes.size(); ++k) {
                    EXPECT_EQ(partes[k].linha, inteiro[k].linha);
                    EXPECT_EQ(partes[k].coluna, inteiro[k].coluna);
                    EXPECT_EQ(partes[k].texto, inteiro[k].texto);
                }
            }
        }
    }
    std::vector<Achado> a;
    VerificaCodificacao("s", textos[0], false, a, true);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].linha, 2);
    EXPECT_EQ(a[0].coluna, 4);
    // With --utf8 columns count characters: the stray byte after four
    // characters (of two, three, one and one bytes), and the first character
    // past the 8-bit set.
    a.clear();
    VerificaCodificacao("s", textos[2], true, a, true);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].linha, 2);
    EXPECT_EQ(a[0].coluna, 5);
    EXPECT_EQ(a[1].linha, 2);
    EXPECT_EQ(a[1].coluna, 2);
    EXPECT_NE(a[1].texto.find("2 caracteres sem equivalente"), std::string::npos) << a[1].texto;
}

}  // namespace
