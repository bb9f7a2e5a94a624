#include "render/pdf/parte.h"

#include <cairo-pdf.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/pdf/teste_pdf.h"

namespace {

const std::string kMd5 = "0123456789abcdef0123456789abcdef";
const std::string kFontes = "fedcba9876543210fedcba9876543210";
// What drew the example, as the record writes it.
const std::string kVersoes = " versao=2.2.3 cairo=1.16.0 fontes=" + kFontes;

RegistroParte Exemplo() {
    RegistroParte r;
    r.k = 2;
    r.n = 3;
    r.primeiro_lado = 35;
    r.ultimo_lado = 68;
    r.total_lados = 100;
    r.tamanho_fluxo = 123456;
    r.md5_fluxo = kMd5;
    r.versao = "2.2.3";
    r.cairo = "1.16.0";
    r.fontes = kFontes;
    r.documentos = {{3, 10, false}, {4, 24, true}};
    return r;
}

TEST(Parte, EscreveELeOMesmoRegistro) {
    const std::string texto = EscreveRegistroParte(Exemplo());
    EXPECT_EQ(texto, "folimar-parte/2 k=2 n=3 lados=35-68 total=100 fluxo=123456 md5=" + kMd5 +
                         kVersoes + " docs=3:10:0,4:24:1");
    const auto r = LeRegistroParte(texto);
    ASSERT_TRUE(r);
    EXPECT_EQ(EscreveRegistroParte(*r), texto);
    ASSERT_EQ(r->documentos.size(), 2u);
    EXPECT_TRUE(r->documentos[1].duplex);
    EXPECT_EQ(r->tamanho_fluxo, 123456u);
    EXPECT_EQ(r->versao, "2.2.3");
    EXPECT_EQ(r->cairo, "1.16.0");
    EXPECT_EQ(r->fontes, kFontes);
}

TEST(Parte, ParteSemLados) {
    for (const auto &[primeiro, ultimo] : {std::pair{35L, 34L}, std::pair{0L, 0L}}) {
        RegistroParte r = Exemplo();
        r.primeiro_lado = primeiro;
        r.ultimo_lado = ultimo;
        r.documentos.clear();
        const std::string texto = EscreveRegistroParte(r);
        EXPECT_NE(texto.find("docs=-"), std::string::npos);
        const auto lido = LeRegistroParte(texto);
        ASSERT_TRUE(lido) << texto;
        EXPECT_TRUE(lido->documentos.empty());
    }
}

// Whatever is not a record the program wrote, or whose numbers disagree,
// is no record: the joiner then refuses the PDF.
TEST(Parte, RecusaOQueNaoERegistro) {
    const std::string inicio = "folimar-parte/2 k=2 n=3 lados=35-68 total=100 fluxo=123456";
    const std::string base = inicio + " md5=" + kMd5 + kVersoes;
    const std::string c = "total=100 fluxo=1 md5=" + kMd5 + kVersoes;  // the middle of a record
    for (const std::string &texto : std::vector<std::string>{
             std::string(""),
             std::string("palavras de um autor"),
             "folimar-parte/1 k=2 n=3 lados=35-68 total=100 fluxo=1 md5=" + kMd5 + " docs=3:34:0",
             "folimar-parte/3 k=2 n=3 lados=35-68 " + c + " docs=3:34:0",
             base,                          // no documents
             base + " docs=3:34:0 extra",   // a word too many
             base + " docs=3:33:0",         // documents' sides do not add up
             base + " docs=3:34:2",         // duplex neither 0 nor 1
             base + " docs=4:10:0,3:24:0",  // documents out of order
             base + " docs=3:10:0,3:24:0",  // a document twice
             base + " docs=3:0:0,4:34:0",   // a document without sides here
             base + " docs=3:34",           // a field missing
             base + " docs=",               // empty list
             // What drew it missing, empty, out of order or not what it says.
             inicio + " md5=" + kMd5 + " docs=3:34:0",
             inicio + " md5=" + kMd5 + " cairo=1.16.0 versao=2.2.3 fontes=" + kFontes +
                 " docs=3:34:0",
             inicio + " md5=" + kMd5 + " versao= cairo=1.16.0 fontes=" + kFontes + " docs=3:34:0",
             inicio + " md5=" + kMd5 + " versao=2.2.3 cairo=1.16.0 fontes=abc docs=3:34:0",
             inicio + " md5=" + kMd5 + " versao=2.2.3 cairo=1.\xe9 fontes=" + kFontes +
                 " docs=3:34:0",
             // A run's own record, without the stream's digest, is never
             // to be taken for a part's.
             inicio + " md5=" + kVersoes + " docs=3:34:0",
             "folimar-parte/2 k=4 n=3 lados=35-68 " + c + " docs=3:34:0",
             "folimar-parte/2 k=0 n=3 lados=35-68 " + c + " docs=3:34:0",
             "folimar-parte/2 k=2 n=3 lados=35-101 " + c + " docs=3:67:0",
             "folimar-parte/2 k=2 n=3 lados=35-30 " + c + " docs=-",
             "folimar-parte/2 k=-2 n=3 lados=35-68 " + c + " docs=3:34:0",
             "folimar-parte/2 k=2 n=3 lados=35-68 total=100 fluxo=1 md5=0123" + kVersoes +
                 " docs=3:34:0",
             "folimar-parte/2 k=2 n=3 lados=35-68 total=100 fluxo=99999999999999999999 md5=" +
                 kMd5 + kVersoes + " docs=3:34:0",
             "folimar-parte/2 k=2 n=3 lados=35-68 " + c +
                 " docs=3:9223372036854775807:0,4:9223372036854775807:0",
         })
        EXPECT_FALSE(LeRegistroParte(texto)) << texto;
}

// A record of another form is told from a PDF of another program: the
// joiner says the part is of another version.
TEST(Parte, FormaDoRegistro) {
    const std::vector<std::pair<std::string, int>> casos = {
        {EscreveRegistroParte(Exemplo()), kFormatoRegistro},
        {"folimar-parte/1 k=1 n=1 lados=1-1 total=1 fluxo=1 md5=" + kMd5 + " docs=1:1:0", 1},
        {"folimar-parte/7", 7},
        {"folimar-parte/", 0},
        {"folimar-parte/x k=1", 0},
        {"folimar-partes/1 k=1", 0},
        {"palavras de um autor", 0},
        {"", 0},
    };
    for (const auto &[texto, formato] : casos)
        EXPECT_EQ(FormatoDoRegistro(texto), formato) << texto;
}

// The record reaches the PDF as a literal string, as written.
TEST(Parte, GravadoNasPalavrasChaveDoPdf) {
    std::string pdf;
    cairo_surface_t *s = SuperficieEmTexto(pdf, 100, 100);
    GravaRegistroParte(s, Exemplo());
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
    EXPECT_NE(pdf.find("/Keywords (" + EscreveRegistroParte(Exemplo()) + ")"), std::string::npos);
}

}  // namespace
