#include "render/pdf/junta.h"

#include <cairo-pdf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/diag.h"
#include "base/teste.h"
#include "render/desenho/fontes.h"
#include "render/folimar_pdf.h"
#include "render/pdf/parte.h"
#include "render/pdf/teste_pdf.h"

namespace {

const std::string kMd5 = "0123456789abcdef0123456789abcdef";

// The parts draw their texts with cairo's own fonts, which load fontconfig's
// configuration: handed back when the tests end, so that a leak checker
// sees only leaks. (gtest owns the environment it is given.)
class Bibliotecas : public ::testing::Environment {
  public:
    void TearDown() override { LiberaBibliotecas(); }
};
[[maybe_unused]] const ::testing::Environment *const kBibliotecas =
    ::testing::AddGlobalTestEnvironment(new Bibliotecas);

// A part's bytes with its seal made again (after the test damaged them).
std::string Selada(std::string pdf) {
    size_t linha = 0;
    if (LeSelo(pdf, linha)) pdf.resize(pdf.size() - linha);
    return pdf + SeloDe(pdf);
}

// A part as --parte writes one, sealed: pages numbered by their global side,
// with a one-bit image painted twice on the first page of the part (cairo
// then repeats the key in the page's /XObject dictionary).
std::string Parte(const RegistroParte &r, long paginas = -1) {
    std::string pdf;
    cairo_surface_t *s = SuperficieEmTexto(pdf, 200, 200);
    GravaRegistroParte(s, r);
    cairo_t *cr = cairo_create(s);
    // A stencil as the barcodes draw them, placed twice by its matrix.
    cairo_surface_t *mascara = cairo_image_surface_create(CAIRO_FORMAT_A1, 16, 1);
    cairo_surface_flush(mascara);
    cairo_image_surface_get_data(mascara)[0] = 0x5a;
    cairo_surface_mark_dirty(mascara);
    cairo_pattern_t *padrao = cairo_pattern_create_for_surface(mascara);
    cairo_pattern_set_filter(padrao, CAIRO_FILTER_NEAREST);
    if (paginas < 0) paginas = r.primeiro_lado == 0 ? 0 : r.ultimo_lado - r.primeiro_lado + 1;
    for (long i = 0; i < paginas; ++i) {
        cairo_move_to(cr, 20, 100);
        cairo_set_font_size(cr, 20);
        cairo_show_text(cr, ("lado" + std::to_string(r.primeiro_lado + i)).c_str());
        for (int vez = 0; i == 0 && vez < 2; ++vez) {
            cairo_matrix_t m;
            cairo_matrix_init(&m, 0.5, 0, 0, 0.1, -10 - 40 * vez, -10);
            cairo_pattern_set_matrix(padrao, &m);
            cairo_mask(cr, padrao);
        }
        cairo_show_page(cr);
    }
    cairo_pattern_destroy(padrao);
    cairo_surface_destroy(mascara);
    cairo_destroy(cr);
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
    return Selada(pdf);
}

RegistroParte Registro(int k, int n, long de, long ate, long total,
                       std::vector<DocumentoDaParte> docs) {
    RegistroParte r;
    r.k = k;
    r.n = n;
    r.primeiro_lado = de;
    r.ultimo_lado = ate;
    r.total_lados = total;
    r.tamanho_fluxo = 4242;
    r.md5_fluxo = kMd5;
    r.versao = "2.2.3";
    r.cairo = "1.16.0";
    r.fontes = "fedcba9876543210fedcba9876543210";
    r.documentos = std::move(docs);
    return r;
}

// Three parts of one stream of 7 sides: document 1 (3 sides, duplex) in the
// first, document 2 (4 sides, duplex) cut between the second and the
// third; a part of no sides between them.
std::vector<std::string> TresPartes() {
    return {
        Parte(Registro(1, 4, 1, 3, 7, {{1, 3, true}})),
        Parte(Registro(2, 4, 4, 5, 7, {{2, 2, true}})),
        Parte(Registro(3, 4, 6, 5, 7, {})),
        Parte(Registro(4, 4, 6, 7, 7, {{2, 2, true}})),
    };
}

struct Pasta {
    std::string caminho = CaminhoDeTeste("junta-") + "/";
    Pasta() { ::mkdir(caminho.c_str(), 0777); }
    ~Pasta() { std::system(("rm -rf '" + caminho + "'").c_str()); }
    std::string Grava(const std::string &nome, const std::string &bytes) const {
        GravaArquivo(caminho + nome, bytes);
        return caminho + nome;
    }
};

std::string &mensagens = MensagensCapturadas();

// folimar-pdf with `args`, its messages captured.
int Executa(std::vector<std::string> args) {
    LinhaDeComando l("folimar-pdf", std::move(args));
    return CapturaMensagens([&] { return ExecutaFolimarPdf(l.argc(), l.argv.data()); });
}

std::string Saida(const std::string &comando) {
    std::string s;
    std::FILE *p = ::popen(comando.c_str(), "r");
    if (p == nullptr) return s;
    char b[4096];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, p)) > 0)
        s.append(b, n);
    const int status = ::pclose(p);
    return s + "\nstatus=" + std::to_string(WEXITSTATUS(status));
}

bool Existe(const std::string &nome) {
    struct stat st;
    return ::stat(nome.c_str(), &st) == 0;
}

TEST(Junta, JuntaAsPartesEmOrdemComAEstruturaDoDocumento) {
    Pasta pasta;
    std::vector<std::string> args = {"--junta", "-o", pasta.caminho + "lote.pdf"};
    const auto partes = TresPartes();
    for (size_t i = 0; i < partes.size(); ++i)
        args.push_back(pasta.Grava("p" + std::to_string(i + 1) + ".pdf", partes[i]));
    ASSERT_EQ(Executa(args), 0) << mensagens;
    EXPECT_EQ(mensagens,
              "Resumo: 4 partes, 2 documentos, 7 paginas; PDF em " + pasta.caminho + "lote.pdf\n");
    const std::string pdf = pasta.caminho + "lote.pdf";

    // qpdf finds nothing wrong: no dictionary repeats a key, although the
    // parts' do.
    EXPECT_NE(Saida("qpdf --check '" + args[3] + "' 2>&1").find("duplicated key"),
              std::string::npos);
    const std::string check = Saida("qpdf --check '" + pdf + "' 2>&1");
    EXPECT_NE(check.find("status=0"), std::string::npos) << check;
    // The sides in order, one a page.
    for (int lado = 1; lado <= 7; ++lado) {
        const std::string n = std::to_string(lado);
        EXPECT_NE(
            Saida("pdftotext -f " + n + " -l " + n + " '" + pdf + "' -").find("lado" + n + "\n"),
            std::string::npos)
            << lado;
    }
    const std::string info = Saida("pdfinfo '" + pdf + "'");
    EXPECT_TRUE(std::regex_search(info, std::regex("Title: +lote\n")));
    EXPECT_TRUE(std::regex_search(info, std::regex("Producer: +folimar-pdf .*\\(cairo ")));
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +7\n")));
    EXPECT_EQ(info.find("Keywords"), std::string::npos);
    // One outline entry per document, at its first page; both documents
    // are two-sided, so the PDF asks for duplex.
    const std::string json = Saida("qpdf --json '" + pdf + "'");
    EXPECT_TRUE(std::regex_search(
        json, std::regex("\"destpageposfrom1\": 1,[^}]*\"title\": \"Documento 1, paginas 1-3\"")))
        << json;
    EXPECT_TRUE(std::regex_search(
        json, std::regex("\"destpageposfrom1\": 4,[^}]*\"title\": \"Documento 2, paginas 4-7\"")));
    EXPECT_TRUE(std::regex_search(
        json, std::regex("\"/ViewerPreferences\": \\{\\s*\"/Duplex\": \"/DuplexFlipLongEdge\"")));
}

// What is written above the pages, at page counts around the fan-out of the
// page tree: the tree is balanced, no node holds more than 32 kids, and the
// outline names the pages of a one-page document in the singular.
TEST(Junta, ArvoreDePaginasEquilibrada) {
    for (const long paginas : {1L, 32L, 33L, 1025L}) {
        std::vector<DocumentoDaParte> docs = {{5, 1, false}};
        if (paginas > 1) docs.push_back({6, paginas - 1, true});
        const std::string parte = Parte(Registro(1, 1, 1, paginas, paginas, docs));
        std::string pdf;
        ResultadoJunta r;
        std::string erro;
        Pasta pasta;
        const std::string nome = pasta.Grava("p.pdf", parte);
        const int fd = ::open(nome.c_str(), O_RDONLY);
        ASSERT_TRUE(Junta(
            {{nome, fd}}, OpcoesJunta{{"t", {}}, true},
            [&pdf](std::string_view b) {
                pdf.append(b);
                return true;
            },
            r, erro))
            << erro;
        ::close(fd);
        EXPECT_EQ(r.paginas, paginas);
        // Every node's kids, and the levels from the root down to a page.
        const std::regex no(
            "(\\d+) 0 obj\n<< /Type /Pages(?: /Parent (\\d+) 0 R)? /Kids \\[([^\\]]*)\\] /Count "
            "(\\d+)");
        std::map<long, long> pai;
        long raiz = 0, nos = 0;
        for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), no);
             it != std::sregex_iterator(); ++it) {
            ++nos;
            const long numero = std::stol((*it)[1]);
            if ((*it)[2].matched)
                pai[numero] = std::stol((*it)[2]);
            else
                raiz = numero;
            const std::string kids = (*it)[3];
            const long n = std::count(kids.begin(), kids.end(), 'R');
            EXPECT_LE(n, 32);
            EXPECT_GE(n, 1);
        }
        EXPECT_NE(raiz, 0);
        // Every leaf is as far from the root.
        std::set<int> profundidades;
        for (const auto &[numero, p] : pai) {
            bool folha = true;
            for (const auto &[outro, q] : pai)
                if (q == numero) folha = false;
            if (!folha) continue;
            int d = 1;
            for (long n = numero; pai.count(n); n = pai[n])
                ++d;
            profundidades.insert(d);
        }
        EXPECT_LE(profundidades.size(), 1u) << paginas;
        const long esperados = paginas <= 32 ? 1 : paginas <= 1024 ? 3 : 33 + 2 + 1;
        EXPECT_EQ(nos, esperados) << paginas;
        EXPECT_NE(pdf.find("(Documento 5, pagina 1)"), std::string::npos);
        // One two-sided document and one not: no duplex preference.
        EXPECT_EQ(pdf.find("/Duplex"), std::string::npos);
    }
}

// Parts appended one by one as they become ready: with the plan's documents
// known, the very file Junta writes; without them, the outline after the
// parts, and a PDF as sound. Each part is opened by name when it is read.
TEST(Junta, JuncaoParteAParte) {
    Pasta pasta;
    std::vector<ParteParaJuntar> partes;
    const auto bytes = TresPartes();
    for (size_t i = 0; i < bytes.size(); ++i)
        partes.push_back({pasta.Grava("p" + std::to_string(i + 1) + ".pdf", bytes[i]), -1});
    auto em = [](std::string &pdf) {
        return [&pdf](std::string_view b) {
            pdf.append(b);
            return true;
        };
    };
    OpcoesJunta o;
    o.info.titulo = "lote";
    std::string de_uma_vez, erro;
    ResultadoJunta r;
    ASSERT_TRUE(Junta(partes, o, em(de_uma_vez), r, erro)) << erro;
    // The parts' stencil, alike in three, is written once.
    EXPECT_EQ(r.compartilhados, 2);
    EXPECT_EQ(std::regex_search(de_uma_vez, std::regex("/ImageMask true")), true);
    size_t mascaras = 0;
    for (size_t i = de_uma_vez.find("/ImageMask"); i != std::string::npos;
         i = de_uma_vez.find("/ImageMask", i + 1))
        ++mascaras;
    EXPECT_EQ(mascaras, 1u);
    for (const long documentos : {2L, -1L}) {
        std::string pdf;
        Juncao j(em(pdf));
        ASSERT_TRUE(IniciaJuncao(j, o, {7, documentos, ""}, erro)) << erro;
        for (const ParteParaJuntar &p : partes)
            ASSERT_TRUE(AcrescentaParte(j, p, erro)) << erro;
        ResultadoJunta rj;
        ASSERT_TRUE(TerminaJuncao(j, rj, erro)) << erro;
        EXPECT_EQ(rj.paginas, 7);
        EXPECT_EQ(rj.documentos, 2);
        if (documentos >= 0) {
            EXPECT_EQ(pdf, de_uma_vez);
            continue;
        }
        const std::string nome = pasta.Grava("j.pdf", pdf);
        const std::string check = Saida("qpdf --check '" + nome + "' 2>&1");
        EXPECT_NE(check.find("status=0"), std::string::npos) << check;
        const std::string json = Saida("qpdf --json '" + nome + "'");
        EXPECT_TRUE(std::regex_search(
            json,
            std::regex("\"destpageposfrom1\": 4,[^}]*\"title\": \"Documento 2, paginas 4-7\"")));
        EXPECT_NE(Saida("pdftotext -f 7 -l 7 '" + nome + "' -").find("lado7\n"), std::string::npos);
    }

    // Each part checked as it comes, the plan at the end.
    RegistroParte outra_versao = Registro(2, 4, 4, 5, 7, {{2, 2, true}});
    outra_versao.versao = "2.3.0";
    partes.push_back({pasta.Grava("p2v.pdf", Parte(outra_versao)), -1});
    struct Caso {
        std::vector<size_t> ordem;
        PlanoJunta plano;
        std::string erro;
    };
    const std::vector<Caso> casos = {
        {{1}, {7, 2, ""}, "Erro: falta a parte 1 de 4"},
        {{0, 0}, {7, 2, ""}, "Erro: a parte [" + partes[0].nome + "] (parte 1 de 4) esta repetida"},
        {{0, 2}, {7, 2, ""}, "Erro: falta a parte 2 de 4"},
        {{0, 1, 2}, {7, 2, ""}, "Erro: falta a parte 4 de 4"},
        {{0, 1, 2, 3},
         {8, 2, ""},
         "Erro: as partes tem 7 paginas em 2 documentos, e nao as 8 previstas"},
        {{0, 1, 2, 3},
         {7, 3, ""},
         "Erro: as partes tem 7 paginas em 2 documentos, e nao as 7 previstas"},
        {{0, 1}, {4, 2, ""}, "Erro: as partes tem mais paginas que as 4 previstas"},
        {{0, 4},
         {7, 2, ""},
         "Erro: as partes [parte 1] e [" + partes[4].nome +
             "] foram desenhadas por versoes diferentes (folimar-pdf 2.2.3 e 2.3.0)"},
    };
    for (const Caso &c : casos) {
        std::string pdf;
        Juncao j(em(pdf));
        ASSERT_TRUE(IniciaJuncao(j, o, c.plano, erro));
        bool ok = true;
        for (const size_t i : c.ordem)
            if (ok) ok = AcrescentaParte(j, partes[i], erro);
        if (ok) ok = TerminaJuncao(j, r, erro);
        EXPECT_FALSE(ok) << c.erro;
        EXPECT_EQ(erro, c.erro);
    }
}

// Refused: parts that do not belong together, foreign and damaged PDFs.
// The status is 255 and nothing is left under the output's name.
TEST(Junta, RecusaComMensagem) {
    const auto boas = TresPartes();
    const std::string estranho = [] {
        std::string pdf;
        cairo_surface_t *s = SuperficieEmTexto(pdf, 100, 100);
        cairo_t *cr = cairo_create(s);
        cairo_show_page(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        return pdf;
    }();
    auto outra = [](RegistroParte r) { return Parte(r); };
    RegistroParte outro_fluxo = Registro(2, 4, 4, 5, 7, {{2, 2, true}});
    outro_fluxo.md5_fluxo[0] = 'f';
    RegistroParte outro_tamanho = Registro(2, 4, 4, 5, 7, {{2, 2, true}});
    outro_tamanho.tamanho_fluxo = 1;
    // Drawn by another version of the program, of cairo, of the fonts.
    RegistroParte outro_programa = Registro(2, 4, 4, 5, 7, {{2, 2, true}});
    outro_programa.versao = "2.3.0";
    RegistroParte outro_cairo = Registro(3, 4, 6, 5, 7, {});
    outro_cairo.cairo = "1.18.0";
    RegistroParte outras_fontes = Registro(4, 4, 6, 7, 7, {{2, 2, true}});
    outras_fontes.fontes = "0123456789abcdef0123456789abcdef";
    // A part of an earlier version, whose record has an earlier form.
    const std::string antiga = [] {
        std::string pdf;
        cairo_surface_t *s = SuperficieEmTexto(pdf, 100, 100);
        cairo_pdf_surface_set_metadata(
            s, CAIRO_PDF_METADATA_KEYWORDS,
            ("folimar-parte/1 k=2 n=4 lados=4-5 total=7 fluxo=4242 md5=" + kMd5 + " docs=2:2:1")
                .c_str());
        cairo_t *cr = cairo_create(s);
        cairo_show_page(cr);
        cairo_show_page(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        return Selada(pdf);
    }();
    // Damage: the table's first object moved, the file cut, startxref off.
    std::string deslocada = boas[1];
    const size_t xref = deslocada.rfind("\nxref\n");
    const size_t linha = deslocada.find(" 00000 n", xref);
    deslocada[linha - 1] = deslocada[linha - 1] == '9' ? '0' : deslocada[linha - 1] + 1;
    std::string startxref = boas[1];
    startxref.replace(startxref.rfind("startxref\n") + 10, 1, "9");
    std::string comprimento = boas[1];
    const size_t len = comprimento.find("   ", comprimento.find("endstream"));  // "5 0 obj\n   N"
    comprimento[len + 3] = comprimento[len + 3] == '9' ? '1' : '9';

    struct Caso {
        const char *nome;
        std::vector<std::string> partes;
        const char *mensagem;
    };
    const std::vector<Caso> casos = {
        {"falta a segunda", {boas[0], boas[2], boas[3]}, "^Erro: falta a parte 2 de 4\n$"},
        {"falta a ultima", {boas[0], boas[1], boas[2]}, "^Erro: falta a parte 4 de 4\n$"},
        {"repetida",
         {boas[0], boas[1], boas[1], boas[2], boas[3]},
         "p3.pdf\\] \\(parte 2 de 4\\) esta repetida"},
        {"fora de ordem",
         {boas[0], boas[3], boas[2], boas[1]},
         "p2.pdf\\] \\(parte 4 de 4\\) esta fora de ordem"},
        {"outro fluxo", {boas[0], outra(outro_fluxo), boas[2], boas[3]}, "nao sao do mesmo fluxo"},
        {"outro tamanho",
         {boas[0], outra(outro_tamanho), boas[2], boas[3]},
         "nao sao do mesmo fluxo"},
        {"outro programa",
         {boas[0], outra(outro_programa), boas[2], boas[3]},
         "^Erro: as partes \\[.*p1.pdf\\] e \\[.*p2.pdf\\] foram desenhadas por versoes "
         "diferentes \\(folimar-pdf 2.2.3 e 2.3.0\\)\n$"},
        {"outro cairo",
         {boas[0], boas[1], outra(outro_cairo), boas[3]},
         "p3.pdf\\] foram desenhadas por versoes diferentes \\(cairo 1.16.0 e 1.18.0\\)\n$"},
        {"outras fontes",
         {boas[0], boas[1], boas[2], outra(outras_fontes)},
         "p4.pdf\\] foram desenhadas por versoes diferentes \\(fontes fedcba98 e 01234567\\)\n$"},
        {"versao anterior",
         {boas[0], antiga, boas[2], boas[3]},
         "^Erro: a parte \\[.*p2.pdf\\] foi desenhada por uma versao anterior do folimar-pdf\n$"},
        {"outra divisao",
         {boas[0], outra(Registro(2, 3, 4, 5, 7, {{2, 2, true}})), boas[2], boas[3]},
         "nao sao da mesma divisao \\(4 e 3 partes\\)"},
        {"lados nao seguidos",
         {boas[0], outra(Registro(2, 4, 5, 5, 7, {{2, 1, true}})), boas[2], boas[3]},
         "os lados da parte \\[.*p2.pdf\\] nao seguem os da anterior"},
        {"lados aquem do total",
         {Parte(Registro(1, 4, 1, 3, 8, {{1, 3, true}})),
          Parte(Registro(2, 4, 4, 5, 8, {{2, 2, true}})), Parte(Registro(3, 4, 6, 5, 8, {})),
          Parte(Registro(4, 4, 6, 7, 8, {{2, 2, true}}))},
         "^Erro: as partes nao tem todos os lados do fluxo\n$"},
        {"documento repetido no registro",
         {boas[0], outra(Registro(2, 4, 4, 5, 7, {{2, 1, true}, {2, 1, true}})), boas[2], boas[3]},
         "^Erro: \\[.*p2.pdf\\] nao e uma parte do folimar-pdf\n$"},
        {"paginas a menos",
         {boas[0], Parte(Registro(2, 4, 4, 5, 7, {{2, 2, true}}), 1), boas[2], boas[3]},
         "p2.pdf\\] esta danificada \\(2 paginas no registro, 1 no arquivo\\)"},
        {"pdf estranho", {estranho}, "^Erro: \\[.*p1.pdf\\] nao e uma parte do folimar-pdf\n$"},
        {"texto", {"isto nao e um pdf"}, "nao e uma parte do folimar-pdf"},
        {"vazio", {""}, "nao e uma parte do folimar-pdf"},
        {"cortada",
         {boas[0], boas[1].substr(0, boas[1].size() / 2), boas[2], boas[3]},
         "p2.pdf\\] esta danificada \\(sem startxref\\)"},
        {"sem o fim",
         {boas[0], boas[1].substr(0, boas[1].size() - 40), boas[2], boas[3]},
         "p2.pdf\\] esta danificada"},
        {"objeto deslocado",
         {boas[0], Selada(deslocada), boas[2], boas[3]},
         "p2.pdf\\] esta danificada \\(objeto"},
        {"startxref errado",
         {boas[0], Selada(startxref), boas[2], boas[3]},
         "p2.pdf\\] esta danificada"},
        {"comprimento errado",
         {boas[0], Selada(comprimento), boas[2], boas[3]},
         "p2.pdf\\] esta danificada \\(objeto \\d+: (/Length errado|fluxo alem do fim do "
         "arquivo)\\)"},
    };
    for (const Caso &c : casos) {
        Pasta pasta;
        std::vector<std::string> args = {"--junta", "-o", pasta.caminho + "lote.pdf"};
        for (size_t i = 0; i < c.partes.size(); ++i)
            args.push_back(pasta.Grava("p" + std::to_string(i + 1) + ".pdf", c.partes[i]));
        EXPECT_EQ(Executa(args), 255) << c.nome;
        EXPECT_TRUE(std::regex_search(mensagens, std::regex(c.mensagem)))
            << c.nome << ": " << mensagens;
        EXPECT_FALSE(Existe(pasta.caminho + "lote.pdf")) << c.nome;
    }
}

// A part damaged on the way, one bit anywhere: refused by its seal, with
// its name, before anything is written.
TEST(Junta, ParteComUmBitTrocadoRecusada) {
    const std::string boa = Parte(Registro(1, 1, 1, 2, 2, {{1, 2, false}}));
    Pasta pasta;
    const std::string nome = pasta.Grava("p.pdf", boa);
    const int fd = ::open(nome.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    size_t trocas = 0;
    // Every byte of the seal's line and of the last table lines, a spread
    // of the others; a different bit each time.
    for (size_t i = 0; i<boa.size(); i += i + 400> boa.size() ? 1 : 7) {
        const char trocado = static_cast<char>(boa[i] ^ (1 << (i % 8)));
        ASSERT_EQ(::pwrite(fd, &trocado, 1, static_cast<off_t>(i)), 1);
        std::string pdf, erro;
        ResultadoJunta r;
        const bool ok = Junta(
            {{nome, fd}}, OpcoesJunta{{"t", {}}, true},
            [&pdf](std::string_view b) {
                pdf.append(b);
                return true;
            },
            r, erro);
        EXPECT_FALSE(ok) << "byte " << i;
        EXPECT_TRUE(pdf.empty()) << "byte " << i;
        EXPECT_NE(erro.find("[" + nome + "]"), std::string::npos) << "byte " << i << ": " << erro;
        ASSERT_EQ(::pwrite(fd, &boa[i], 1, static_cast<off_t>(i)), 1);
        ++trocas;
    }
    EXPECT_GT(trocas, 1000u);
    ::close(fd);
}

TEST(Junta, RecusaAsOpcoesEOsArquivos) {
    Pasta pasta;
    const std::string p1 = pasta.Grava("p1.pdf", Parte(Registro(1, 1, 1, 1, 1, {{1, 1, false}})));
    struct Caso {
        std::vector<std::string> args;
        const char *mensagem;
    };
    const std::vector<Caso> casos = {
        {{"--junta", "-o", pasta.caminho + "x.pdf"}, "^Erro: --junta sem nenhuma parte\n$"},
        {{"--junta", "--png", pasta.caminho, p1},
         "^Erro: --junta so vai com --output e --quiet\n$"},
        {{"--junta", "-o", pasta.caminho + "x.pdf", pasta.caminho + "nao-ha.pdf"},
         "^Erro na abertura do arquivo \\[.*nao-ha.pdf\\]\n$"},
        {{"--junta", "-o", pasta.caminho + "x.pdf", pasta.caminho}, "nao e um arquivo comum"},
        {{"--junta", "-o", p1, p1}, "^Erro: a saida \\[.*p1.pdf\\] e a propria parte"},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(Executa(c.args), 255) << c.args[2];
        EXPECT_TRUE(std::regex_search(mensagens, std::regex(c.mensagem))) << mensagens;
    }
    EXPECT_FALSE(Existe(pasta.caminho + "x.pdf"));
    EXPECT_EQ(LeArquivo(p1).substr(0, 5), "%PDF-");  // the part is untouched
}

}  // namespace
