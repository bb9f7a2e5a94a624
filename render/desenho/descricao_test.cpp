/*
 * Runs whole documents through the page description reader and checks the sides, elements and
 * error messages that come out. Each document test goes through Le, which creates a reader for
 * document 3, feeds it blocks of a chosen size, ends it and returns the sides its receiver
 * collected. The number readers are tested directly, without a document. Expected lengths are in
 * points, 72 to the inch, while the documents give inches.
 */
#include "render/desenho/descricao.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/desenho/avisos.h"

namespace {

// Keeps a copy of each side, since the reader's own reference need not stay valid after the call.
// Answering false at the root's end leaves `<salta_pagina />` as what closes a side, so the tests
// can count on one side per tag.
struct Lados : ReceptorLados {
    std::vector<Lado> lados;
    void RecebeLado(Lado &l) override { lados.push_back(l); }
    bool RaizFechaLado() override { return false; }
};

// Two sides: the first with one placed text and one at x -1.00, the second with a rectangle and a
// barcode. The literal is broken after \xed because the next letter, a, is a hexadecimal digit and
// would join the escape.
const std::string kDocumento =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<pdf>\n<formato>A4</formato>\n"
    "<orientacao>PAISAGEM</orientacao>\n<duplex />\n"
    "<texto>\n    <x>1.00</x>\n    <y>2.50</y>\n    <fonte>C12</fonte>\n    <atrib>NI</atrib>\n"
    "    <buf>S\xe3o  Jo\xe3o &amp; c\xed"
    "a</buf>\n</texto>\n"
    "<texto>\n    <x>-1.00</x>\n    <y>3.00</y>\n    <fonte>A9</fonte>\n    <atrib></atrib>\n"
    "    <buf>meio</buf>\n</texto>\n"
    "<salta_pagina />\n"
    "<retangulo>\n    <x1>0.40</x1>\n    <y1>4.00</y1>\n    <x2>7.87</x2>\n    <y2>4.30</y2>\n"
    "    <cinza>10</cinza>\n    <borda>1</borda>\n</retangulo>\n"
    "<codbar>\n    <x>0.60</x>\n    <y>8.80</y>\n    <altura>50</altura>\n    <tipo>I25</tipo>\n"
    "    <conteudo>1234</conteudo>\n</codbar>\n"
    "<salta_pagina />\n</pdf>\n";

// `pedaco` must be above zero or the loop never advances. An empty document feeds no block and
// goes straight to TerminaDescricao. The receiver is declared before the reader that refers to it,
// so it is destroyed after it.
std::vector<Lado> Le(const std::string &doc, size_t pedaco, std::string *erro = nullptr) {
    Lados r;
    auto d = CriaDescricao(3, r);
    bool ok = true;
    for (size_t i = 0; ok && i < doc.size(); i += pedaco)
        ok = AlimentaDescricao(*d, std::string_view(doc).substr(i, pedaco));
    if (ok) ok = TerminaDescricao(*d);
    // Copied while the reader still exists; an empty message means success.
    if (erro) *erro = ok ? "" : ErroDescricao(*d);
    return r.lados;
}

TEST(Descricao, SidesInPointsWithTheirElements) {
    // The same result is required from one whole block, from single bytes and from 7-byte blocks,
    // which cut tags, entities and numbers in two.
    for (size_t pedaco : {kDocumento.size(), size_t{1}, size_t{7}}) {
        SCOPED_TRACE(pedaco);
        const auto lados = Le(kDocumento, pedaco);
        // Stops here on a wrong count, as indexing a missing side would be undefined.
        ASSERT_EQ(lados.size(), 2u);
        const Lado &a = lados[0];
        EXPECT_EQ(a.documento, 3);
        EXPECT_EQ(a.pagina, 1);
        EXPECT_NEAR(a.largura, 297 / 25.4 * 72, 1e-9);  // A4 landscape
        EXPECT_NEAR(a.altura, 210 / 25.4 * 72, 1e-9);
        EXPECT_TRUE(a.duplex);
        ASSERT_EQ(a.elementos.size(), 2u);
        const auto &t = std::get<Texto>(a.elementos[0]);
        // 1.00 * 72 = 72 and 2.50 * 72 = 180.
        EXPECT_DOUBLE_EQ(t.x, 72);
        EXPECT_DOUBLE_EQ(t.y, 180);
        EXPECT_EQ(t.fonte.face, Face::Mono);
        EXPECT_DOUBLE_EQ(t.fonte.tamanho, 12);
        EXPECT_TRUE(t.fonte.negrito && t.fonte.italico);
        EXPECT_EQ(t.texto,
                  "S\xe3o  Jo\xe3o & c\xed"
                  "a");  // the document's own bytes back
        const auto &m = std::get<Texto>(a.elementos[1]);
        // This text's x of -1.00 asks for centring rather than a position.
        EXPECT_TRUE(m.centrado);
        EXPECT_EQ(m.fonte.face, Face::Sans);
        const Lado &b = lados[1];
        EXPECT_EQ(b.pagina, 2);
        ASSERT_EQ(b.elementos.size(), 2u);
        const auto &r = std::get<Retangulo>(b.elementos[0]);
        EXPECT_NEAR(r.x2, 7.87 * 72, 1e-9);
        EXPECT_EQ(r.cinza, 10);
        const auto &c = std::get<CodBar>(b.elementos[1]);
        EXPECT_DOUBLE_EQ(c.altura, 50);
        EXPECT_EQ(c.conteudo, "1234");
    }
}

TEST(Descricao, FaultsNameDocumentAndPage) {
    // The page named is the one being read: in the first case one side is already closed, so the
    // fault falls on page 2.
    struct Caso {
        std::string doc, erro;
    } casos[] = {
        {"<?xml version=\"1.0\"?>\n<pdf>\n<salta_pagina />\n<texto><x>1</x>",
         "Erro no job 3, pagina 2: documento truncado"},
        {"<?xml version=\"1.0\"?>\n<pdf><texto><x>1.0.0</x><y>1</y></texto></pdf>",
         "Erro no job 3, pagina 1: numero invalido em <x> de <texto> [1.0.0]"},
        {"<?xml version=\"1.0\"?>\n<pdf>\n<a></b></pdf>",
         "Erro no job 3, pagina 1: XML malformado na linha 3"},
        {"", "Erro no job 3, pagina 1: documento vazio"},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE pdf>\n<pdf/>",
         "Erro no job 3, pagina 1: declaracoes DOCTYPE nao sao aceitas"},
    };
    for (const Caso &c : casos) {
        std::string erro;
        // One more than the size gives a single block and a non-zero step even for the empty
        // document.
        Le(c.doc, c.doc.size() + 1, &erro);
        EXPECT_EQ(erro, c.erro) << c.doc;
    }
}

TEST(Descricao, NumbersOfTheFields) {
    double v;
    EXPECT_TRUE(LeDecimal(" 2.50\n", v));
    EXPECT_DOUBLE_EQ(v, 2.5);
    EXPECT_TRUE(LeDecimal("-1.00", v));
    EXPECT_DOUBLE_EQ(v, -1);
    EXPECT_TRUE(LeDecimal("+3", v));
    // Several of these, such as 1e3, nan, inf and 0x10, are numbers to strtod but not to a
    // document field.
    for (const char *ruim : {"", " ", "1,5", "1e3", "nan", "inf", "0x10", "1 2", "--1", "."})
        EXPECT_FALSE(LeDecimal(ruim, v)) << ruim;
    long n;
    EXPECT_TRUE(LeInteiro(" 50 ", n));
    EXPECT_EQ(n, 50);
    // The last value does not fit a 64-bit long and must be refused, not clipped.
    for (const char *ruim : {"", "5.0", "dez", "99999999999999999999"})
        EXPECT_FALSE(LeInteiro(ruim, n)) << ruim;
}

}  // namespace

namespace {

// A matrix symbol, a barcode's own module (limited to its bounds), the
// mark of a control byte given back to a barcode's content, and the
// Windows-1252 characters of 0x80 to 0x9F kept in a text, by byte or by
// reference.
TEST(Descricao, MatrixSymbolsModulesAndThe8BitSet) {
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<pdf>\n"
        "<codigo2d><x>1</x><y>2</y><lado>1.5</lado><tipo>QRCODE</tipo>"
        "<conteudo>  Pague \xe0 vista  </conteudo></codigo2d>\n"
        "<codbar><x>1</x><y>4</y><altura>40</altura><tipo>C128</tipo>"
        "<conteudo>12&#xE001;34</conteudo><modulo>0.013</modulo></codbar>\n"
        "<codbar><x>1</x><y>5</y><altura>40</altura><tipo>C128</tipo>"
        "<conteudo>AB</conteudo><modulo>5</modulo></codbar>\n"
        "<texto><x>1</x><y>6</y><fonte>A10</fonte><buf>\x80 &#8364; \x93x\x94</buf></texto>\n"
        "<salta_pagina />\n</pdf>\n";
    const auto lados = Le(doc, doc.size());
    ASSERT_EQ(lados.size(), 1u);
    ASSERT_EQ(lados[0].elementos.size(), 4u);
    const auto &q = std::get<CodBar>(lados[0].elementos[0]);
    EXPECT_DOUBLE_EQ(q.lado, 108);
    EXPECT_EQ(q.tipo, "QRCODE");
    // Blanks around the content are dropped, those inside it stay.
    EXPECT_EQ(q.conteudo, "Pague \xe0 vista");
    const auto &b = std::get<CodBar>(lados[0].elementos[1]);
    EXPECT_DOUBLE_EQ(b.lado, 0);
    EXPECT_NEAR(b.modulo, 0.013 * 72, 1e-9);
    // U+E001 comes back as byte 0x01. The literal is split because \x01 would otherwise take in
    // the digits 34.
    EXPECT_EQ(b.conteudo, std::string("12\x01") + "34");
    // A module of 5 would be 360 points; it is held to 72.
    EXPECT_DOUBLE_EQ(std::get<CodBar>(lados[0].elementos[2]).modulo, 72);
    // Reference 8364 is the euro sign, byte 0x80 in Windows-1252, so both spellings give the same
    // byte.
    EXPECT_EQ(std::get<Texto>(lados[0].elementos[3]).texto, "\x80 \x80 \x93x\x94");
}

}  // namespace
