/*
 * Runs a stream of printer sequences mixed with XML through a Divisor and checks the two things
 * that come out: the XML text of each document, and the side each drawing belongs to. Registro
 * gathers the text through its callbacks, while the local Divide cuts the stream into pieces,
 * feeds them in order to one Divisor, ends it and collects both results. The result of an uncut
 * pass is the measure for the cut ones.
 */
#include "render/divisor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Registro : DestinoXml {
    std::vector<std::string> documentos{""};  // [0]: bytes before any "<?xml"
    void InicioDocumento() override { documentos.emplace_back(); }
    void Xml(std::string_view b) override { documentos.back().append(b); }
};

const std::string kAssinatura = "\x1b*p108X\x1b*p300Y\x1b(s0B\x1b(s0S\x1b(s4099t0p12H0123.4567";
const std::string kDoc1 =
    "<?xml version=\"1.0\"?>\n<pdf>\n<texto>\n    <buf>a</buf>\n</texto>\n"
    "<salta_pagina />\n";
const std::string kDoc1b = "<salta_pagina />\n</pdf>\n";
const std::string kDoc2 = "<?xml version=\"1.0\"?>\n<pdf>\n<salta_pagina />\n</pdf>\n";
// The first side's sequences before the declaration, the second side's after
// the first side's end, the next document's before its declaration.
const std::string kFluxo =
    kAssinatura + kDoc1 + kAssinatura + kAssinatura + kDoc1b + kAssinatura + kDoc2;

struct Resultado {
    std::vector<std::string> documentos;
    std::vector<long> lados;  // the side of every drawing, in order
    long controles;
};

// `cortes` holds offsets from the stream's start, in ascending order: a piece runs from the
// previous cut to the next, and the rest follows the last one. With no cuts the whole stream goes
// in one call.
Resultado Divide(const std::string &fluxo, const std::vector<size_t> &cortes) {
    Divisor d;
    Registro r;
    size_t i = 0;
    for (size_t c : cortes) {
        Divide(d, std::string_view(fluxo).substr(i, c - i), r);
        i = c;
    }
    Divide(d, std::string_view(fluxo).substr(i), r);
    TerminaDivisor(d, r);
    Resultado res{r.documentos, {}, d.controles};
    for (const auto &[lado, e] : d.fila)
        res.lados.push_back(lado);
    return res;
}

TEST(Divisor, SequencesGoToTheSideWhoseFirstLineFollowsThem) {
    const Resultado r = Divide(kFluxo, {});
    ASSERT_EQ(r.documentos.size(), 3u);
    EXPECT_EQ(r.documentos[0], "");
    EXPECT_EQ(r.documentos[1], kDoc1 + kDoc1b);
    EXPECT_EQ(r.documentos[2], kDoc2);
    // Sides count on across documents: the first signature falls on side 0, the two after the
    // first salta_pagina on side 1, and the one before the second document on side 2.
    EXPECT_EQ(r.lados, (std::vector<long>{0, 1, 1, 2}));
}

TEST(Divisor, EverySplitOfTheStreamGivesTheSameResult) {
    const Resultado inteiro = Divide(kFluxo, {});
    for (size_t c = 1; c < kFluxo.size(); ++c) {
        const Resultado r = Divide(kFluxo, {c});
        ASSERT_EQ(r.documentos, inteiro.documentos) << "cut at " << c;
        ASSERT_EQ(r.lados, inteiro.lados) << "cut at " << c;
    }
    // Cuts at 1, 2, 3... make every piece a single byte.
    std::vector<size_t> byte_a_byte;
    for (size_t c = 1; c < kFluxo.size(); ++c)
        byte_a_byte.push_back(c);
    const Resultado r = Divide(kFluxo, byte_a_byte);
    EXPECT_EQ(r.documentos, inteiro.documentos);
    EXPECT_EQ(r.lados, inteiro.lados);
}

TEST(Divisor, EscapeInsideAnXmlLineIsAControlByteOfTheText) {
    // Older converters let control bytes of the spool into texts.
    const Resultado r = Divide("<?xml?>\n<buf>a\x1b(s3Bb\x01\x7f</buf>\n", {});
    // Slot 0 exists from the start, so one document makes two.
    ASSERT_EQ(r.documentos.size(), 2u);
    EXPECT_EQ(r.documentos[1], "<?xml?>\n<buf>a(s3Bb</buf>\n");
    // The escape, 0x01 and 0x7f are dropped and counted; the printable bytes after the escape stay
    // as text.
    EXPECT_EQ(r.controles, 3);
    EXPECT_TRUE(r.lados.empty());
}

TEST(Divisor, TakingTheDrawingsOfASide) {
    Divisor d;
    Registro r;
    Divide(d, kFluxo, r);
    TerminaDivisor(d, r);
    std::vector<Elemento> lado;
    EXPECT_EQ(TomaDesenhos(d, 1, lado), 1);  // side 0's was never taken
    EXPECT_EQ(lado.size(), 2u);
    // Emptied so that the next size is side 2's alone.
    lado.clear();
    EXPECT_EQ(TomaDesenhos(d, 2, lado), 0);
    EXPECT_EQ(lado.size(), 1u);
    EXPECT_TRUE(d.fila.empty());
}

}  // namespace
