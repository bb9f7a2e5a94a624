#include "driver/spool.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "driver/temporario.h"

namespace {

using namespace std::string_literals;

// A spool on disk, opened as the module's input for the life of the object.
class SpoolDeTeste {
  public:
    explicit SpoolDeTeste(const std::string &conteudo) {
        int fd = CriaArquivoTemporario(nome_);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, conteudo.data(), conteudo.size()),
                  static_cast<ssize_t>(conteudo.size()));
        ::close(fd);
        std::string msg;
        EXPECT_EQ(AbreSpool(nome_.c_str(), msg), 0) << msg;
    }
    ~SpoolDeTeste() {
        FechaSpool();
        ::unlink(nome_.c_str());
    }

  private:
    std::string nome_;
};

struct Job {
    int r = 0;
    std::string pagina;
    Divisao d;
    int marca_ini = 0;
    int marca_fim = 0;
};

// Splits the next job into a fresh page file and returns what it holds.
Job DivideProximo(bool pula_primeira = false) {
    Job job;
    std::FILE *pagina = std::tmpfile();
    job.r = DivideJob(pagina, pula_primeira, job.marca_ini, job.marca_fim, job.d);
    std::rewind(pagina);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pagina)) > 0;)
        job.pagina.append(buf, n);
    std::fclose(pagina);
    return job;
}

Job DivideUnico(const std::string &spool, bool pula_primeira = false) {
    SpoolDeTeste s(spool);
    return DivideProximo(pula_primeira);
}

struct CasoPagina {
    const char *nome;
    std::string spool;
    std::string pagina;
};

// Spool of one job -> the page file it gives.
const std::vector<CasoPagina> kCasosPagina = {
    {"empty spool gives a single line feed", ""s, "\n"s},
    {"ordinary lines are copied with their terminators", "A\r\nB\n"s, "A\r\nB\n\n"s},
    {"last line without a line feed", "A"s, "A\n"s},
    {"form feed inside a line", "A\fB\n"s, "A\n\f\nB\n\n"s},
    {"CR and LF after the form feed are skipped", "A\f\r\nB\n"s, "A\n\f\nB\n\n"s},
    {"a lone CR after the form feed is skipped", "A\f\rB\n"s, "A\n\f\nB\n\n"s},
    {"two form feeds in one line", "A\fB\fC\n"s, "A\n\f\nB\n\f\nC\n\n"s},
    {"form feed line between text lines is kept", "A\n\f\nB\n"s, "A\n\f\nB\n\n"s},
    {"form feed at the start of a line is copied", "A\n\fB\n"s, "A\n\fB\n\n"s},
    {"blank lines after a break are kept when text follows", "A\n\f\n\n--\nB\n"s,
     "A\n\f\n\n--\nB\n\n"s},
    {"form feed alone on the last line is dropped", "A\n\f\n"s, "A\n\n"s},
    {"a last page of digits only is kept", "A\n\f\n 123\n"s, "A\n\f\n 123\n\n"s},
    {"break followed only by lines without letters or digits", "A\n\f\n  \n-- .\n\xe9\n"s,
     "A\n\n"s},
    {"SALTA_PAGINA line between text lines", "A\nSALTA_PAGINA resto\nB\n"s, "A\n\f\nB\n\n"s},
    {"SALTA_PAGINA after blanks is copied unchanged", "A\n  SALTA_PAGINA\nB\n"s,
     "A\n  SALTA_PAGINA\nB\n\n"s},
    {"SALTA_PAGINA on the last line is dropped", "A\nSALTA_PAGINA\n\n"s, "A\n\n"s},
    // A last line that ends in a form feed keeps its text.
    {"text before a final form feed is kept", "A\nB\f\n"s, "A\nB\n\n"s},
    {"text before a final form feed, blank lines after it", "A\nB\f\r\n \n"s, "A\nB\n\n"s},
    {"text before a final form feed after another break", "A\fB\f\n"s, "A\n\f\nB\n\n"s},
    {"content after the form feed on the last line", "A\fB"s, "A\n\f\nB\n"s},
    {"content after a leading form feed on the last line", "A\n\fB\n"s, "A\n\fB\n\n"s},
    {"two form feeds and nothing after them", "AB\f\f\n"s, "AB\n\n"s},
    {"SALTA_PAGINA after blanks on the last line is copied", "A\n  SALTA_PAGINA\n"s,
     "A\n  SALTA_PAGINA\n\n"s},
    {"lines consumed by the look-ahead are not written", "A\n  SALTA_PAGINA\n \n"s,
     "A\n  SALTA_PAGINA\n\n"s},
    {"NUL bytes are ordinary bytes", "A\0B\n\0\n"s, "A\0B\n\0\n\n"s},
    {"NUL bytes before a final form feed", "\0\f\0\n"s, "\0\n\n"s},
    {"a colon line is copied", ":A\nB\n"s, ":A\nB\n\n"s},
};

TEST(DivideJob, PageFileOfOneJob) {
    for (const CasoPagina &c : kCasosPagina) {
        Job job = DivideUnico(c.spool);
        EXPECT_EQ(job.r, 0) << c.nome;
        EXPECT_EQ(job.pagina, c.pagina) << c.nome;
        EXPECT_FALSE(job.d.registro_job) << c.nome;
    }
}

TEST(DivideJob, LongLinesAreCopiedWholeAndMeasuredByPiece) {
    std::string linha300(300, 'x');
    Job job = DivideUnico(linha300 + "\n");
    EXPECT_EQ(job.pagina, linha300 + "\n\n");
    EXPECT_EQ(job.d.maior_linha, 254u);

    std::string mega(1 << 20, 'y');
    mega[1000] = '\f';
    job = DivideUnico(mega + "\n");
    EXPECT_EQ(job.pagina.size(), mega.size() + 4);  // the \n before the break line, the
                                                    // break line, the final \n
    EXPECT_EQ(job.pagina.substr(1000, 3), "\n\f\n");
}

TEST(DivideJob, LongestLineCountsItsLineFeed) {
    struct {
        std::string spool;
        size_t maior;
    } casos[] = {
        {std::string(81, 'a') + "\n", 82},
        {std::string(82, 'a') + "\nb\n", 83},
        {"ABCDEFGHIJ\fBC\n", 3},  // text before a form feed is not measured
        {"A\n\fXY\n", 4},         // a leading form feed counts
        {"A\nSALTA_PAGINA\nB\n", 13},
        {"ABCDEFGHIJ\f\n", 0},  // kept text before a final form feed, unmeasured
        {"APA01QTD01 e mais\n", 18},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(DivideUnico(c.spool).d.maior_linha, c.maior) << c.spool;
    }
}

TEST(DivideJob, NumberedReportIsTheFirstTextHoldingPag) {
    struct {
        std::string spool;
        bool pula;
        bool numerado;
    } casos[] = {
        {"   PAG. 12\nX\n", false, true},
        {"PAG.1\nX\n", false, false},
        {"   pag. 1\nX\n", false, false},
        {"X\n   PAG. 2\n", false, false},
        {"skipped\n   PAG. 3\n", true, true},
        {"PAG. 1\f\n", false, true},  // the kept text before a final form feed is tested
        {"\f\n   PAG. 4\n", false, false},
        {"APA01QTD01 PAG. 5\nX\n", false, true},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(DivideUnico(c.spool, c.pula).d.relatorio_numerado, c.numerado) << c.spool;
    }
}

TEST(DivideJob, SkipFirstLineThrowsAwayOnePiece) {
    EXPECT_EQ(DivideUnico("header\nA\n", true).pagina, "A\n\n");
    EXPECT_EQ(DivideUnico(std::string(300, 'h') + "\nA\n", true).pagina,
              std::string(46, 'h') + "\nA\n\n");
    EXPECT_EQ(DivideUnico("", true).pagina, "\n");
}

TEST(DivideJob, JobRecordsStartJobsAndCarryTheirRange) {
    SpoolDeTeste s("APA01QTD03\nA\nAPA04QTD02\nB\n");
    Job primeiro = DivideProximo();
    EXPECT_EQ(primeiro.pagina, "A\n\n");
    EXPECT_TRUE(primeiro.d.registro_job);
    EXPECT_EQ(primeiro.marca_ini, 1);
    EXPECT_EQ(primeiro.marca_fim, 3);
    EXPECT_TRUE(primeiro.d.faixa_pendente);
    EXPECT_EQ(primeiro.d.pendente_ini, 4);
    EXPECT_EQ(primeiro.d.pendente_fim, 5);
    EXPECT_FALSE(SpoolNoFim());

    Job segundo = DivideProximo();
    EXPECT_EQ(segundo.pagina, "B\n\n");
    EXPECT_FALSE(segundo.d.registro_job);
    EXPECT_EQ(segundo.marca_ini, 0);  // left to the job loop, which sets the pending range
}

TEST(DivideJob, JobRecordFields) {
    struct {
        std::string registro;
        int ini, fim;
    } casos[] = {
        {"APA00QTD05\n", 0, 0},  // no mark: no limit
        {"APA01QTD00\n", 1, 0},     {"APA 7QTD 2\n", 7, 8},
        {"APA1 QTD\n", 1, 0},  // nine bytes: the count column holds the line feed
        {"APAxxQTDyy\n", 0, 0},     {"APA-2QTD05\n", -2, 2},
        {"APA12QTD3456\n", 12, 45},
    };
    for (const auto &c : casos) {
        Job job = DivideUnico(c.registro + "A\n");
        EXPECT_TRUE(job.d.registro_job) << c.registro;
        EXPECT_EQ(job.pagina, "A\n\n") << c.registro;
        EXPECT_EQ(job.marca_ini, c.ini) << c.registro;
        EXPECT_EQ(job.marca_fim, c.fim) << c.registro;
    }
    // Too short, or not at the start of the line: ordinary text.
    EXPECT_EQ(DivideUnico("APA01QT\n").pagina, "APA01QT\n\n");
    EXPECT_EQ(DivideUnico(" APA01QTD01\n").pagina, " APA01QTD01\n\n");
}

TEST(DivideJob, LinesBeforeTheFirstRecordBelongToTheFirstJob) {
    Job job = DivideUnico("X\nAPA02QTD02\nY\n");
    EXPECT_EQ(job.pagina, "X\nY\n\n");
    EXPECT_EQ(job.marca_ini, 2);
    EXPECT_EQ(job.marca_fim, 3);
    EXPECT_FALSE(job.d.faixa_pendente);
}

TEST(DivideJob, WhatEndsAJobBeforeARecord) {
    struct {
        std::string texto;
        std::string pagina;
    } casos[] = {
        {"A\n", "A\n\n"},
        // A page break that only blank lines and the record follow is
        // dropped, as at the end of the input: no empty last page.
        {"A\n\f\n", "A\n\n"},
        {"A\nSALTA_PAGINA\n", "A\n\n"},
        {"A\f\n", "A\n\n"},
        {"A\n\f\n\n  \n\f\n", "A\n\n"},
        {"A\n SALTA_PAGINA\n", "A\n SALTA_PAGINA\n\n"},
        {"A\n\fB\n", "A\n\fB\n\n"},
    };
    for (const auto &c : casos) {
        SpoolDeTeste s("APA01QTD01\n" + c.texto + "APA02QTD03\nB\n");
        Job primeiro = DivideProximo();
        EXPECT_EQ(primeiro.pagina, c.pagina) << c.texto;
        // The record is read all the same and ends the job with its range.
        EXPECT_TRUE(primeiro.d.faixa_pendente) << c.texto;
        EXPECT_EQ(primeiro.d.pendente_ini, 2);
        EXPECT_EQ(primeiro.d.pendente_fim, 4);
        EXPECT_EQ(DivideProximo().pagina, "B\n\n") << c.texto;
    }
}

TEST(DivideJob, TheRunsFirstRecordIsContentAfterABreak) {
    SpoolDeTeste s("A\n\f\nAPA01QTD01\nB\n\f\nAPA02QTD01\nC\n");
    Job primeiro = DivideProximo();
    EXPECT_EQ(primeiro.pagina, "A\n\f\nB\n\n");
    EXPECT_EQ(primeiro.marca_ini, 1);
    EXPECT_EQ(DivideProximo().pagina, "C\n\n");
}

TEST(DivideJob, SpoolEndingWithARecordIsAtItsEnd) {
    SpoolDeTeste s("APA01QTD01\nA\nAPA02QTD01\n");
    Job job = DivideProximo();
    EXPECT_TRUE(job.d.faixa_pendente);
    EXPECT_TRUE(SpoolNoFim());
}

TEST(DivideJob, SkipFirstLineLosesALeadingRecord) {
    SpoolDeTeste s("APA01QTD01\nA\nAPA02QTD03\nB\n");
    Job job = DivideProximo(true);
    EXPECT_EQ(job.pagina, "A\nB\n\n");
    EXPECT_EQ(job.marca_ini, 2);
    EXPECT_EQ(job.marca_fim, 4);
    EXPECT_FALSE(job.d.faixa_pendente);
    EXPECT_TRUE(SpoolNoFim());
}

TEST(DivideJob, SkipFirstLineAppliesToEveryJob) {
    SpoolDeTeste s("h1\nAPA01QTD01\nA\nAPA02QTD01\nh2\nB\n");
    EXPECT_EQ(DivideProximo(true).pagina, "A\n\n");
    EXPECT_EQ(DivideProximo(true).pagina, "B\n\n");
}

TEST(DivideJob, PageFileWriteFailureIsReported) {
    SpoolDeTeste s("A\nB\n");
    std::FILE *cheio = std::fopen("/dev/full", "w");
    ASSERT_NE(cheio, nullptr);
    std::setvbuf(cheio, nullptr, _IONBF, 0);
    int ini = 0, fim = 0;
    Divisao d;
    EXPECT_EQ(DivideJob(cheio, false, ini, fim, d), -1);
    std::fclose(cheio);
}

// A line longer than any spool's stops the split: a device such as
// /dev/zero would otherwise fill the temporary folder.
TEST(DivideJob, ALineLongerThanAnySpoolsStopsTheSplit) {
    const std::string maxima(kLinhaDoSpoolMaxima, 'x');
    // The line after the longest starts anew.
    Job job = DivideUnico(maxima + "\nFIM\n");
    EXPECT_EQ(job.r, 0);
    EXPECT_EQ(job.pagina.size(), maxima.size() + 6);
    job = DivideUnico("a\n" + maxima + "x");
    EXPECT_EQ(job.r, -3);
    EXPECT_LE(job.pagina.size(), maxima.size() + 2);
    EXPECT_EQ(MensagemDeDivideJob(-3, "/dev/zero", "pagina"),
              "Linha do spool longa demais [/dev/zero]\n");
}

// Bytes this process has read through system calls so far, or -1.
long long BytesLidos() {
    std::FILE *f = std::fopen("/proc/self/io", "r");
    if (f == nullptr) return -1;
    long long n = -1;
    char linha[128];
    while (std::fgets(linha, sizeof linha, f) != nullptr)
        if (std::sscanf(linha, "rchar: %lld", &n) == 1) break;
    std::fclose(f);
    return n;
}

// Every page break looks ahead for text. In a run of breaks the text is at the
// end of the run, and finding it again for each break would read the rest of
// the spool once per break: quadratic in the length of the run.
TEST(DivideJob, RunOfPageBreaksIsReadOnce) {
    std::string spool;
    for (int i = 0; i < 20000; ++i)
        spool += "\f\n";
    spool += "FIM\n";
    SpoolDeTeste s(spool);
    const long long antes = BytesLidos();
    if (antes < 0) GTEST_SKIP() << "no read counter in /proc/self/io";
    Job job = DivideProximo();
    const long long lidos = BytesLidos() - antes;
    EXPECT_EQ(job.pagina, spool + "\n");
    // The spool once, the page file once when it is read back, and the
    // buffers around them.
    EXPECT_LT(lidos, static_cast<long long>(4 * spool.size()));
}

// What --utf8 under --strict tells the job loop: each part of a line where
// the decoding replaced characters or kept bytes, at the offset of the page
// file its first byte of 0x80 or more went to (a dropped one: the last byte
// written before it), with its spool line.
std::string Trechos(const Divisao &d) {
    std::string s;
    for (const TrechoUtf8 &t : d.utf8)
        s += "@" + std::to_string(t.posicao) + " l" + std::to_string(t.linha) + " t" +
             std::to_string(t.trocados) + " i" + std::to_string(t.invalidos) + ";";
    return s;
}

struct CasoUtf8 {
    const char *nome;
    std::string spool;
    bool pula_primeira;
    std::string pagina;
    std::string trechos;
};

const std::string kL = "\xc5\x81";  // a letter the 8-bit set lacks
const std::string kX(70000, 'x');   // more than one read of the copy

const std::vector<CasoUtf8> kCasosUtf8 = {
    {"a replaced letter", "A\nB" + kL + "C\n", false, "A\nB?C\n\n", "@3 l2 t1 i0;"},
    {"one entry for a line, both counts", "\xc3\xa9" + kL + "\xff" + kL + "\n", false,
     "\xe9?\xff?\n\n", "@0 l1 t2 i1;"},
    {"a form feed inside a line starts a part of its own", kL + "A\f" + kL + "B\n", false,
     "?A\n\f\n?B\n\n", "@0 l1 t1 i0;@5 l1 t1 i0;"},
    {"a valid text is no entry", "JOS\xc3\x89 \xe2\x82\xac\n", false, "JOS\xc9 \x80\n\n", ""},
    {"the byte order mark is not counted", "\xef\xbb\xbf" + kL + "\n", false, "?\n\n",
     "@0 l1 t1 i0;"},
    {"a skipped first line goes with the first page", kL + "\nA\n", true, "A\n\n", "@0 l1 t1 i0;"},
    {"the rest of a SALTA_PAGINA line goes with the page before", "A\nSALTA_PAGINA " + kL + "\nB\n",
     false, "A\n\f\nB\n\n", "@3 l2 t1 i0;"},
    {"lines dropped after the last break go with the last page", "A\n\f\n-- " + kL + "\n", false,
     "A\n\n", "@1 l3 t1 i0;"},
    {"a line over several reads is one entry", kX + kL + kX + kL + "\n" + kL + "\n", false,
     kX + "?" + kX + "?\n?\n\n", "@70000 l1 t2 i0;@140003 l2 t1 i0;"},
    {"a byte told invalid by the next read's first", std::string(65534, 'x') + "\xe2\xe2\n", false,
     std::string(65534, 'x') + "\xe2\xe2\n\n", "@65534 l1 t0 i2;"},
    {"a sequence cut by the end of a read", std::string(65535, 'x') + kL + "\n", false,
     std::string(65535, 'x') + "?\n\n", "@65535 l1 t1 i0;"},
};

TEST(DivideJob, Utf8ChangesNamedWithTheirPlaceInThePageFile) {
    LeSpoolEmUtf8(true, true);
    for (const CasoUtf8 &c : kCasosUtf8) {
        Job job = DivideUnico(c.spool, c.pula_primeira);
        EXPECT_EQ(job.r, 0) << c.nome;
        EXPECT_EQ(job.pagina, c.pagina) << c.nome;
        EXPECT_EQ(Trechos(job.d), c.trechos) << c.nome;
    }
    LeSpoolEmUtf8(false);
}

// Each job has its own entries, at offsets of its own page file; without
// --strict none are kept.
TEST(DivideJob, Utf8ChangesGoToTheirJob) {
    const std::string spool = "APA00QTD00\nA\nAPA00QTD00\nB" + kL + "\n\f\nC" + kL + "\n";
    for (const bool lugares : {true, false}) {
        LeSpoolEmUtf8(true, lugares);
        SpoolDeTeste s(spool);
        Job primeiro = DivideProximo();
        Job segundo = DivideProximo();
        EXPECT_EQ(segundo.pagina, "B?\n\f\nC?\n\n");
        EXPECT_EQ(Trechos(primeiro.d), "");
        EXPECT_EQ(Trechos(segundo.d), lugares ? "@1 l4 t1 i0;@6 l6 t1 i0;" : "");
    }
    LeSpoolEmUtf8(false);
}

TEST(AbreSpool, MissingFileAndDirectoryAreOpenErrors) {
    std::string msg;
    EXPECT_EQ(AbreSpool("nao/existe.txt", msg), -1);
    EXPECT_EQ(msg, "Erro na abertura do arquivo [nao/existe.txt]\n");
    EXPECT_EQ(AbreSpool(".", msg), -1);
    EXPECT_EQ(msg, "Erro na abertura do arquivo [.]\n");
}

TEST(AbreSpool, PipeOnStandardInputIsSplitLikeAFile) {
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    const std::string spool = "APA01QTD01\nA\n\f\nAPA02QTD01\nB\f\n";
    ASSERT_EQ(::write(tubo[1], spool.data(), spool.size()), static_cast<ssize_t>(spool.size()));
    ::close(tubo[1]);
    int stdin_salvo = ::dup(0);
    ::dup2(tubo[0], 0);
    ::close(tubo[0]);

    std::string msg;
    ASSERT_EQ(AbreSpool("-", msg), 0) << msg;
    Job primeiro = DivideProximo();
    EXPECT_FALSE(SpoolNoFim());
    Job segundo = DivideProximo();
    FechaSpool();
    ::dup2(stdin_salvo, 0);
    ::close(stdin_salvo);
    std::clearerr(stdin);

    EXPECT_EQ(primeiro.pagina, "A\n\n");
    EXPECT_EQ(segundo.pagina, "B\n\n");
}

// The copy of a pipe stops at a line longer than any spool's, before it
// holds much more than the line.
TEST(AbreSpool, ACopyStopsAtALineLongerThanAnySpools) {
    int par[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, par), 0);
    std::thread escritor([fd = par[1]] {
        const std::string bloco(1 << 16, '\0');
        // Without end, as /dev/zero: the reader's close ends it.
        while (::send(fd, bloco.data(), bloco.size(), MSG_NOSIGNAL) > 0) {
        }
        ::close(fd);
    });
    int stdin_salvo = ::dup(0);
    ::dup2(par[0], 0);
    ::close(par[0]);
    std::string msg;
    EXPECT_EQ(AbreSpool("-", msg), -1);
    ::close(0);  // the writer's end
    escritor.join();
    ::dup2(stdin_salvo, 0);
    ::close(stdin_salvo);
    std::clearerr(stdin);
    EXPECT_EQ(msg, "Linha do spool longa demais [-]\n");
}

TEST(CriaArquivoTemporario, PrivateFileUnderTmpdir) {
    std::string nome;
    int fd = CriaArquivoTemporario(nome);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(nome.find("/folimar"), std::string::npos);
    EXPECT_EQ(nome.size(), nome.find("/folimar") + 14);
    ::close(fd);
    ::unlink(nome.c_str());
}

}  // namespace
