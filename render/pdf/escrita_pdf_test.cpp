/*
 * Writes whole files made only of the writer's structure and reads them back with the part reader,
 * so a wrong offset, number or reference shows as an object that cannot be read or does not match.
 * Estrutura reserves numbers in the order the joiner uses and writes the file, Lida keeps it open
 * for reading, and Percorre walks its page tree. Text strings and the duplex preference have tests
 * of their own.
 */
#include "render/pdf/escrita_pdf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "render/pdf/leitor_parte.h"
#include "render/pdf/teste_pdf.h"

namespace {

// A file of the writer's structure alone: pages that are empty objects,
// the tree, the outline, the catalog, the Info and the table.
std::string Estrutura(long n_paginas, const std::vector<DocumentoJuntado> &documentos) {
    std::string pdf;
    Saida s([&pdf](std::string_view b) {
        pdf.append(b);
        return true;
    });
    Arvore arvore;
    // 1 is the catalog and 2 the Info; the outline, its entries and the tree follow.
    const int64_t indice = 3;
    arvore.Monta(n_paginas, indice + 1 + static_cast<int64_t>(documentos.size()));
    // The leaves have the tree's last numbers, so this sum is the first number free for a page.
    s.posicoes.assign(static_cast<size_t>(arvore.base[0] + arvore.nos[0]), 0);
    s.Poe("%PDF-1.5\n");
    std::vector<uint32_t> paginas;
    for (long i = 0; i < n_paginas; ++i) {
        const int64_t numero = static_cast<int64_t>(s.posicoes.size());
        paginas.push_back(static_cast<uint32_t>(numero));
        // The slot must be there before EscreveObjeto, which stores the offset in it.
        s.posicoes.push_back(0);
        s.EscreveObjeto(numero, "<< /Type /Page /Parent " + RefPdf(arvore.FolhaDa(i)) + " >>");
    }
    EscreveArvore(s, arvore, paginas);
    EscreveIndice(s, indice, documentos, paginas);
    EscreveCatalogo(s, arvore, indice, documentos);
    EscreveInfo(s, {"T\xc3\xadtulo", {}});
    // Put last, since it lists the offsets noted by the calls above.
    EscreveTabela(s);
    EXPECT_TRUE(s.Esvazia());
    return pdf;
}

struct Lida {
    explicit Lida(const std::string &pdf)
        : fd(ArquivoEmMemoria(pdf)), parte("saida.pdf", fd, pdf.size()) {}
    ~Lida() { close(fd); }
    Valor Objeto_(int64_t n) {
        Objeto o;
        EXPECT_TRUE(parte.LeObjeto(n, o)) << n << ": " << parte.Erro();
        return o.valor;
    }
    int64_t Ref(const Valor &v, const char *chave) {
        const Valor *r = Chave(v, chave);
        // 0 stands for a missing key or another type: the root's /Parent compares equal to it, and
        // a missing /Next ends the outline loop.
        return r != nullptr && r->tipo == Valor::Tipo::Ref ? r->ref : 0;
    }
    // Declared before parte, whose constructor takes it: members are initialised in this order.
    int fd;
    ParteLida parte;
};

// Walks the tree from the root: every page once, in order, each node's
// /Count its pages and /Parent the node above; returns the depth.
int Percorre(Lida &l, int64_t no, int64_t pai, std::vector<int64_t> &paginas) {
    const Valor v = l.Objeto_(no);
    EXPECT_EQ(l.Ref(v, "Parent"), pai) << no;
    if (EhNome(Chave(v, "Type"), "Page")) {
        paginas.push_back(no);
        return 0;
    }
    EXPECT_TRUE(EhNome(Chave(v, "Type"), "Pages")) << no;
    const Valor *kids = Chave(v, "Kids");
    EXPECT_TRUE(kids != nullptr && !kids->itens.empty() &&
                kids->itens.size() <= static_cast<size_t>(kRamos))
        << no;
    // What the calls below add past this mark are the pages under this node.
    const size_t antes = paginas.size();
    int profundidade = 0;
    for (const Valor &k : kids->itens)
        profundidade = std::max(profundidade, 1 + Percorre(l, k.ref, no, paginas));
    long contagem = 0;
    EXPECT_TRUE(Inteiro(Chave(v, "Count"), contagem));
    EXPECT_EQ(static_cast<size_t>(contagem), paginas.size() - antes) << no;
    return profundidade;
}

TEST(EscritaPdf, ArvoreEIndiceLidosDeVolta) {
    // Counts on both sides of 32 and 1024, where the tree gains a level.
    for (const long n : {1L, 31L, 32L, 33L, 1024L, 1025L, 3000L}) {
        // The pages add up to n: for 3000 they are 1, 1500 and 1499. With a single page only the
        // first document is used.
        const std::vector<DocumentoJuntado> documentos = {
            {4, 0, 1, false}, {5, 1, n / 2, true}, {9, 1 + n / 2, n - 1 - n / 2, true}};
        const std::vector<DocumentoJuntado> usados(documentos.begin(),
                                                   documentos.begin() + (n >= 3 ? 3 : 1));
        const std::string pdf = Estrutura(n, usados);
        Lida l(pdf);
        ASSERT_TRUE(l.parte.LeEstrutura()) << n << ": " << l.parte.Erro();
        const Valor catalogo = l.Objeto_(1);
        EXPECT_TRUE(EhNome(Chave(catalogo, "Type"), "Catalog"));
        std::vector<int64_t> paginas;
        const int profundidade = Percorre(l, l.Ref(catalogo, "Pages"), 0, paginas);
        ASSERT_EQ(static_cast<long>(paginas.size()), n);
        EXPECT_TRUE(std::is_sorted(paginas.begin(), paginas.end())) << n;
        int esperada = 1;
        // Up to 32 pages fit one level, 33 need two, 1025 and 3000 three.
        for (long c = kRamos; c < n; c *= kRamos)
            ++esperada;
        EXPECT_EQ(profundidade, esperada) << n;
        // Duplex only when every document asked for it.
        EXPECT_EQ(Chave(catalogo, "ViewerPreferences") != nullptr, false) << n;

        // The outline: /First to /Last by /Next, back by /Prev, each entry
        // to its document's first page.
        const int64_t raiz = l.Ref(catalogo, "Outlines");
        const Valor indice = l.Objeto_(raiz);
        long contagem = 0;
        EXPECT_TRUE(Inteiro(Chave(indice, "Count"), contagem));
        EXPECT_EQ(static_cast<size_t>(contagem), usados.size());
        std::vector<int64_t> entradas;
        // The bound stops a /Next that goes round in a circle; the size check below then fails.
        for (int64_t e = l.Ref(indice, "First"); e != 0 && entradas.size() <= usados.size();
             e = l.Ref(l.Objeto_(e), "Next"))
            entradas.push_back(e);
        ASSERT_EQ(entradas.size(), usados.size()) << n;
        EXPECT_EQ(entradas.back(), l.Ref(indice, "Last"));
        for (size_t i = 0; i < entradas.size(); ++i) {
            const Valor e = l.Objeto_(entradas[i]);
            EXPECT_EQ(l.Ref(e, "Parent"), raiz);
            EXPECT_EQ(l.Ref(e, "Prev"), i == 0 ? 0 : entradas[i - 1]);
            const Valor *destino = Chave(e, "Dest");
            ASSERT_TRUE(destino != nullptr && !destino->itens.empty());
            EXPECT_EQ(destino->itens[0].ref, paginas[static_cast<size_t>(usados[i].primeira)]);
        }
        const Valor primeira = l.Objeto_(entradas[0]);
        EXPECT_EQ(Chave(primeira, "Title")->texto, "(Documento 4, pagina 1)");
        const Valor info = l.Objeto_(l.parte.Tabela().info);
        // One letter outside ASCII turns the whole title into hex; the accented one is 00ED.
        EXPECT_EQ(Chave(info, "Title")->texto, "<FEFF005400ED00740075006C006F>");
    }
}

TEST(EscritaPdf, DuplexSoQuandoTodosPedem) {
    for (const bool todos : {false, true}) {
        // The first document asks for duplex both times, so the second alone decides.
        const std::string pdf = Estrutura(2, {{1, 0, 1, true}, {2, 1, 1, todos}});
        EXPECT_EQ(pdf.find("/Duplex /DuplexFlipLongEdge") != std::string::npos, todos);
    }
}

TEST(EscritaPdf, TextoPdf) {
    EXPECT_EQ(TextoPdf("a(b)\\"), "(a\\(b\\)\\\\)");
    EXPECT_EQ(TextoPdf("\xe2\x82\xac"), "<FEFF20AC>");
    EXPECT_EQ(TextoPdf("\xf0\x9f\x98\x80"), "<FEFFD83DDE00>");
    EXPECT_EQ(TextoPdf("\xc3"), "<FEFF003F>");          // cut short
    // C0 starts no valid character, so each of the two bytes becomes its own '?'.
    EXPECT_EQ(TextoPdf("\xc0\xaf"), "<FEFF003F003F>");  // overlong
}

}  // namespace
