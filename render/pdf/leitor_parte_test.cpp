/*
 * Builds small PDFs in memory, some sound and some altered in one place, and checks what ParteLida
 * makes of them: the table, the page tree, an object's stream, the error messages and the number
 * of reads. Each file is opened through Lida, and LeEstrutura comes before any other reading,
 * since positions and pages are found from the table and trailer it reads. Most alterations keep
 * the other offsets valid, so that a refusal comes from the altered bytes alone.
 */
#include "render/pdf/leitor_parte.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "render/pdf/teste_pdf.h"

namespace {

// A part read from memory; the descriptor lives as long as it.
struct Lida {
    explicit Lida(const std::string &pdf)
        : fd(ArquivoEmMemoria(pdf)), parte("p.pdf", fd, pdf.size()) {}
    ~Lida() { close(fd); }
    // Declared before `parte`: members are initialised in this order, and `parte` is built from
    // `fd`.
    int fd;
    ParteLida parte;
};

// Item i is object i + 1, so the two empty strings leave numbers 6 and 7 free and the last item is
// object 8.
const std::vector<std::string> kObjetos = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
    "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
    "<< /Length 5 >>\nstream\nq Q 1\nendstream",
    "<< /Type /Page /Parent 2 0 R >>",
    "",
    "",
    "<< /Keywords (x) >>",
};

TEST(LeitorParte, LeATabelaEOsObjetos) {
    const std::string pdf = PdfMontado(kObjetos, "/Root 1 0 R /Info 8 0 R");
    Lida l(pdf);
    ASSERT_TRUE(l.parte.LeEstrutura()) << l.parte.Erro();
    const Xref &x = l.parte.Tabela();
    // Eight objects and the number 0 make nine; 1 to 5 and 8 are in use, hence the 6 below.
    EXPECT_EQ(x.tamanho, 9);
    EXPECT_EQ(x.raiz, 1);
    EXPECT_EQ(x.info, 8);
    EXPECT_EQ(x.usados, 6);
    ASSERT_EQ(x.livres.size(), 1u);  // 6 and 7: one run
    EXPECT_EQ(x.livres[0].inicio, 6);
    EXPECT_EQ(x.livres[0].fim, 8);
    EXPECT_EQ(l.parte.Posicao(3), pdf.find("3 0 obj"));
    // A free number and one past the table both give 0.
    EXPECT_EQ(l.parte.Posicao(6), 0u);
    EXPECT_EQ(l.parte.Posicao(9), 0u);
    std::vector<uint32_t> paginas;
    ASSERT_TRUE(l.parte.LePaginas(paginas)) << l.parte.Erro();
    EXPECT_EQ(paginas, (std::vector<uint32_t>{3, 5}));
    EXPECT_EQ(l.parte.NosDaArvore(), std::vector<int64_t>{2});
    Objeto o;
    ASSERT_TRUE(l.parte.LeObjeto(4, o));
    EXPECT_TRUE(o.fluxo);
    EXPECT_EQ(o.tamanho_fluxo, 5u);
    EXPECT_EQ(pdf.substr(o.inicio_fluxo, 5), "q Q 1");
}

// A table made wrong in one place, and what the part is refused for.
TEST(LeitorParte, TabelasRuins) {
    const std::string bom = PdfMontado(kObjetos);
    const size_t xref = bom.find("xref\n");
    // The 9 bytes of "xref\n0 9\n" and the 20 of object 0's line lead to the line of object 1. In
    // it the offset takes bytes 0 to 9 and the letter is byte 17, hence the + 3 and + 17 below.
    const size_t linha1 = xref + std::string("xref\n0 9\n").size() + 20;
    struct Caso {
        const char *nome;
        std::string pdf;
        const char *erro;
    };
    // Overwrites as many bytes as `por` has, so the file keeps its length and nothing after the
    // change moves.
    auto troca = [&](size_t de, const std::string &por) {
        std::string s = bom;
        s.replace(de, por.size(), por);
        return s;
    };
    std::string dois_pedacos = bom;
    dois_pedacos.replace(xref, 9, "xref\n1 8\n");  // not from object 0
    std::string trailer_prev = bom;
    trailer_prev.replace(trailer_prev.find("/Root"), 5, "/Prev");
    std::string grande = bom;
    // This one grows by six bytes, but after the table's start, so startxref still finds it; the
    // count then asks for more lines than the file can hold.
    grande.replace(xref + 5, 3, "0 9999999");
    const std::vector<Caso> casos = {
        {"letra no deslocamento", troca(linha1 + 3, "x"), "(tabela de referencias)"},
        {"tipo", troca(linha1 + 17, "z"), "(tabela de referencias)"},
        {"fora do arquivo", troca(linha1, "9999999999"), "(tabela de referencias fora do arquivo)"},
        {"zero em uso", troca(linha1, "0000000000"), "(tabela de referencias fora do arquivo)"},
        {"seccao fora de 0", dois_pedacos, "(tabela de referencias)"},
        {"maior que o arquivo", grande, "(tabela de referencias)"},
        {"trailer com /Prev", trailer_prev, "(trailer)"},
        {"startxref", troca(bom.rfind("startxref") + 10, "99999"), "(startxref fora do arquivo)"},
        {"sem startxref", troca(bom.rfind("startxref"), "S"), "(sem startxref)"},
        {"sem tabela", troca(xref, "xxxx"), "(tabela de referencias)"},
    };
    for (const Caso &c : casos) {
        Lida l(c.pdf);
        EXPECT_FALSE(l.parte.LeEstrutura()) << c.nome;
        EXPECT_NE(l.parte.Erro().find("[p.pdf] esta danificada " + std::string(c.erro)),
                  std::string::npos)
            << c.nome << ": " << l.parte.Erro();
    }
    // Another writer's cross-reference stream is no part of ours.
    std::string fluxo = bom;
    // startxref now leads to an object where the word xref was, which is answered with "not a
    // part" and not with "damaged".
    fluxo.replace(xref, 9, "9 0 obj\n<<");
    Lida l(fluxo);
    EXPECT_FALSE(l.parte.LeEstrutura());
    EXPECT_EQ(l.parte.Erro(), "Erro: [p.pdf] nao e uma parte do folimar-pdf");
}

TEST(LeitorParte, NumerosLivresCustamPorSequencia) {
    // Ten thousand free numbers between two objects in use, then free and
    // used alternating: the runs are as many as the used objects allow.
    std::vector<std::string> objetos(kObjetos.begin(), kObjetos.begin() + 5);
    objetos.resize(10005);
    for (int i = 0; i < 20; ++i)
        objetos.push_back(i % 2 == 0 ? "" : "1");
    Lida l(PdfMontado(objetos));
    ASSERT_TRUE(l.parte.LeEstrutura()) << l.parte.Erro();
    EXPECT_EQ(l.parte.Tabela().usados, 5 + 10);
    // Numbers 6 to 10005 and the first of the alternating ones, 10006, form one run of 10001; the
    // nine other empty items stand alone, which makes ten.
    EXPECT_EQ(l.parte.Tabela().livres.size(), 10u);
    EXPECT_EQ(l.parte.Tabela().livres[0].fim - l.parte.Tabela().livres[0].inicio, 10001);
}

TEST(LeitorParte, ArvoreDePaginasRuim) {
    struct Caso {
        const char *nome;
        std::string no;
    };
    for (const Caso &c : std::vector<Caso>{
             {"ciclo", "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"},
             {"herda", "<< /Type /Pages /Kids [3 0 R] /Resources << >> /Count 1 >>"},
             {"sem tipo", "<< /Kids [3 0 R] /Count 1 >>"},
             {"pagina repetida", "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>"},
             {"alem da tabela", "<< /Type /Pages /Kids [30 0 R] /Count 1 >>"},
         }) {
        std::vector<std::string> objetos = kObjetos;
        // Object 2 is the root of the page tree. The table stays sound, so LeEstrutura passes and
        // the fault shows only in LePaginas.
        objetos[1] = c.no;
        Lida l(PdfMontado(objetos));
        ASSERT_TRUE(l.parte.LeEstrutura()) << c.nome;
        std::vector<uint32_t> paginas;
        EXPECT_FALSE(l.parte.LePaginas(paginas)) << c.nome;
        EXPECT_NE(l.parte.Erro().find("(arvore de paginas)"), std::string::npos)
            << c.nome << ": " << l.parte.Erro();
    }
}

TEST(LeitorParte, LeituraPorBuffer) {
    // Two thousand objects read in their order: a read per buffer, not one
    // per object.
    std::vector<std::string> objetos = kObjetos;
    for (int i = 0; i < 2000; ++i)
        objetos.push_back("<< /Tipo /Exemplo /N " + std::to_string(i) + " /Texto (" +
                          std::string(60, 'x') + ") >>");
    const std::string pdf = PdfMontado(objetos);
    Lida l(pdf);
    ASSERT_TRUE(l.parte.LeEstrutura());
    // The reads made for the structure are left out of the count.
    const long antes = l.parte.Leitura().Leituras();
    for (int64_t n = 9; n < l.parte.Tabela().tamanho; ++n) {
        Objeto o;
        ASSERT_TRUE(l.parte.LeObjeto(n, o)) << n << " " << l.parte.Erro();
    }
    EXPECT_LT(l.parte.Leitura().Leituras() - antes, 10);
    // A much smaller file could fit whole in one buffer and would show nothing about refilling it.
    EXPECT_GT(pdf.size(), size_t{200} << 10);
}

}  // namespace
