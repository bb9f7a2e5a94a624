/*
 * Checks the copier from its smallest piece to whole parts: the renumbering alone, then a value
 * written through it, then parts copied into an output held in a string. The copying tests build
 * small PDFs in memory, read their structure and pages, and hand them to CopiaObjetos. The
 * output's posicoes and the tree must be set up before the copy: the first decides where the new
 * numbers start, the second each page's parent.
 */
#include "render/pdf/copia_objetos.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/pdf/teste_pdf.h"

namespace {

TEST(CopiaObjetos, RenumeracaoPorSequencias) {
    // Against the numbers counted one by one.
    const int64_t tamanho = 200, base = 50;
    const std::vector<int64_t> fora = {3, 4, 17, 100, 101, 150, 199};
    // Ends are exclusive. Two runs touch at 9, and 101 is also in fora, so a number left out twice
    // must be counted once.
    const std::vector<Livres> livres = {{5, 9}, {9, 12}, {40, 90}, {101, 102}, {120, 121}};
    const Renumeracao r(tamanho, base, fora, livres);
    int64_t proximo = base;
    // Goes past the end too: 200 to 202 are outside the table and, like 0, must give 0.
    for (int64_t n = 0; n < tamanho + 3; ++n) {
        const bool dentro = n > 0 && n < tamanho;
        const bool saiu = std::find(fora.begin(), fora.end(), n) != fora.end() ||
                          std::any_of(livres.begin(), livres.end(),
                                      [n](const Livres &l) { return n >= l.inicio && n < l.fim; });
        EXPECT_EQ(r.Novo(n), dentro && !saiu ? proximo : 0) << n;
        if (dentro && !saiu) ++proximo;
    }
    // The lists leave out 65 distinct numbers of the 199 possible, so 134 are copied.
    EXPECT_EQ(r.Copiados(), proximo - base);
}

TEST(CopiaObjetos, ValorComChavesUmaVezERefsRenumeradas) {
    Analisador a(
        "<< /XObject << /I1 5 0 R /I2 6 0 R /I1 7 0 R >> /Parent 2 0 R /A [1 0 R (x)] "
        "/B#20 3 >>",
        true);
    Valor v;
    ASSERT_TRUE(a.LeValor(v));
    // Numbers 3 to 7 become 10 to 14, so the reference to 7 is written as 14 and the one to 6 as
    // 13.
    const Renumeracao r(8, 10, {1, 2}, {});
    std::string s;
    EscreveValor(v, r, s);
    // The last /I1 in the first one's place; 1 and 2 are left out.
    EXPECT_EQ(s, "<< /XObject << /I1 14 0 R /I2 13 0 R >> /Parent null /A [null (x)] /B#20 3 >>");
    // 99 is already a number of the joined file: it lies outside this table of 8, so renumbering
    // it would give null.
    PoePai(v, 99);
    s.clear();
    EscreveValor(v, r, s);
    EXPECT_NE(s.find("/Parent 99 0 R /A"), std::string::npos) << s;
    Valor sem;
    sem.tipo = Valor::Tipo::Dicionario;
    PoePai(sem, 7);
    s.clear();
    EscreveValor(sem, r, s);
    EXPECT_EQ(s, "<< /Parent 7 0 R >>");
}

// A key repeated (also spelt with an escape) is written once, in its first
// place with its last value, in small dictionaries and in ones with many keys.
TEST(CopiaObjetos, ChavesRepetidasEmDicionariosPequenosEGrandes) {
    for (const int outras : {0, 3, 40}) {
        std::string entrada = "<< /AB 1", esperado = "<< /AB 4";
        for (int k = 0; k < outras; ++k) {
            // Past 30 keys the names come round again: with 40, /K0 to /K9 return with 30 to 39,
            // and those values must stand in the first places.
            const std::string par = " /K" + std::to_string(k % 30) + " " + std::to_string(k);
            entrada += par;
            if (k < 30) esperado += " /K" + std::to_string(k) + " ";
            if (k < 30) esperado += std::to_string(k + 30 < outras ? k + 30 : k);
        }
        // #42 is the hex escape of B, so /A#42 is /AB again; its value 2 loses to the later 4.
        entrada += " /A#42 2 /C 3 /AB 4 >>";
        esperado += " /C 3 >>";
        Analisador a(entrada, true);
        Valor v;
        ASSERT_TRUE(a.LeValor(v));
        std::string s;
        EscreveValor(v, Renumeracao(1, 1, {}, {}), s);
        EXPECT_EQ(s, esperado) << outras;
    }
}

TEST(CopiaObjetos, CopiaAParteRenumerada) {
    const std::string pdf = PdfMontado({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
        "",
        "<< /Length 6 0 R >>\nstream\nBT ET\nendstream",
        "5",
    });
    const int fd = ArquivoEmMemoria(pdf);
    ParteLida parte("p.pdf", fd, pdf.size());
    ASSERT_TRUE(parte.LeEstrutura());
    std::vector<uint32_t> paginas;
    ASSERT_TRUE(parte.LePaginas(paginas));
    std::string saida;
    Saida s([&saida](std::string_view b) {
        saida.append(b);
        return true;
    });
    // Numbers 0 to 9 are taken, so the part's objects 3, 5 and 6 become 10, 11 and 12.
    s.posicoes.assign(10, 0);
    Arvore arvore;
    arvore.Monta(40, 3);                 // leaves 4 and 5 under root 3
    // With 33 pages before it this page has index 33, and 33 / 32 = 1 picks the second leaf, 5.
    std::vector<uint32_t> novas(33, 0);  // the pages before this part's
    std::string erro;
    ASSERT_TRUE(CopiaObjetos(parte, paginas, arvore, s, novas, erro)) << erro;
    // The output is far below 64 KiB, so nothing reaches saida before this.
    ASSERT_TRUE(s.Esvazia());
    close(fd);
    EXPECT_EQ(novas.back(), 10u);
    EXPECT_EQ(s.posicoes.size(), 13u);
    EXPECT_EQ(saida,
              "10 0 obj\n<< /Type /Page /Parent 5 0 R /Contents 11 0 R >>\nendobj\n"
              "11 0 obj\n<< /Length 12 0 R >>\nstream\nBT ET\nendstream\nendobj\n"
              "12 0 obj\n5\nendobj\n");
    EXPECT_EQ(s.posicoes[11], saida.find("11 0 obj"));
}

TEST(CopiaObjetos, ObjetosIguaisEscritosUmaVez) {
    // Two parts alike but for the page's text: the image (with its mask and
    // its length in an object of its own) is written once; a stream that
    // refers to a page is written by each part; the content streams differ.
    auto parte = [](const std::string &texto) {
        return PdfMontado({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /XObject << /I 5 0 R "
            ">> >> >>",
            "<< /Length " + std::to_string(texto.size()) + " >>\nstream\n" + texto + "\nendstream",
            "<< /Subtype /Image /SMask 7 0 R /Length 6 0 R >>\nstream\nIMAGEM\nendstream",
            "6",
            "<< /Subtype /Image /Length 4 >>\nstream\nMASC\nendstream",
            "<< /P 3 0 R /Length 3 >>\nstream\nPAG\nendstream",
        });
    };
    std::string saida;
    Saida s([&saida](std::string_view b) {
        saida.append(b);
        return true;
    });
    // Number 1 is the tree's only node and copying starts at 3, so the first part's objects 3 to 8
    // keep their numbers.
    s.posicoes.assign(3, 0);
    Arvore arvore;
    arvore.Monta(2, 1);
    std::vector<uint32_t> novas;
    Compartilhados c;
    for (const char *texto : {"BT (a) Tj ET", "BT (b) Tj ET"}) {
        const std::string pdf = parte(texto);
        const int fd = ArquivoEmMemoria(pdf);
        ParteLida p("p.pdf", fd, pdf.size());
        ASSERT_TRUE(p.LeEstrutura());
        std::vector<uint32_t> paginas;
        ASSERT_TRUE(p.LePaginas(paginas));
        std::string erro;
        // Both parts get the same c, with ultima false so that the first part's streams are added
        // to it for the second.
        ASSERT_TRUE(CopiaObjetos(p, paginas, arvore, s, novas, erro, &c, false)) << erro;
        close(fd);
    }
    ASSERT_TRUE(s.Esvazia());
    EXPECT_EQ(c.objetos, 2);  // the image and its mask
    // IMAGEM is 6 bytes and MASC 4.
    EXPECT_EQ(c.poupados, 10u);
    auto conta = [&saida](const std::string &t) {
        size_t n = 0;
        for (size_t i = saida.find(t); i != std::string::npos; i = saida.find(t, i + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(conta("IMAGEM"), 1u);
    EXPECT_EQ(conta("MASC"), 1u);
    EXPECT_EQ(conta("PAG"), 2u);
    // The second page draws the first part's image.
    EXPECT_EQ(conta("/XObject << /I 5 0 R >>"), 2u) << saida;
}

}  // namespace
