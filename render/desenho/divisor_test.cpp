#include "render/desenho/divisor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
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
    EXPECT_EQ(r.lados, (std::vector<long>{0, 1, 1, 2}));
}

TEST(Divisor, EverySplitOfTheStreamGivesTheSameResult) {
    const Resultado inteiro = Divide(kFluxo, {});
    for (size_t c = 1; c < kFluxo.size(); ++c) {
        const Resultado r = Divide(kFluxo, {c});
        ASSERT_EQ(r.documentos, inteiro.documentos) << "cut at " << c;
        ASSERT_EQ(r.lados, inteiro.lados) << "cut at " << c;
    }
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
    ASSERT_EQ(r.documentos.size(), 2u);
    EXPECT_EQ(r.documentos[1], "<?xml?>\n<buf>a(s3Bb</buf>\n");
    EXPECT_EQ(r.controles, 3);
    EXPECT_TRUE(r.lados.empty());
}

// In a barcode's content a control byte goes on as its mark, uncounted:
// the reader refuses the content for it. Elsewhere it is dropped and counted.
TEST(Divisor, AControlByteInABarcodesContentGoesOnAsItsMark) {
    const Resultado r = Divide(
        "<?xml?>\n<pdf><codbar><tipo>C\x01</tipo><conteudo>12\x01"
        "34\x1f</conteudo></codbar>"
        "<texto><buf>a\x01"
        "</buf></texto></pdf>\n",
        {});
    ASSERT_EQ(r.documentos.size(), 2u);
    EXPECT_EQ(r.documentos[1],
              "<?xml?>\n<pdf><codbar><tipo>C</tipo><conteudo>12&#xE001;34&#xE01F;</conteudo>"
              "</codbar><texto><buf>a</buf></texto></pdf>\n");
    EXPECT_EQ(r.controles, 2);
}

// The side count: what ends a side and what does not. `lados` is the sides
// counted, `finais` whether each root's end closed one, `docs` the documents.
struct Contagem {
    const char *nome;
    std::string fluxo;
    long lados;
    std::vector<bool> finais;
    size_t docs;  // documents begun by a declaration
};

const std::string kDecl = "<?xml version=\"1.0\"?>\n";
const std::vector<Contagem> kContagens = {
    {"plain", kDecl + "<pdf><salta_pagina /><salta_pagina/></pdf>", 2, {false}, 1},
    {"in a comment",
     kDecl + "<pdf><!-- <salta_pagina /> <?xml x --><salta_pagina /></pdf>",
     1,
     {false},
     1},
    {"in a PI and CDATA",
     kDecl + "<pdf><?x <salta_pagina/> <?xml ?><texto><buf><![CDATA[<salta_pagina/>]]]></buf>"
             "</texto><salta_pagina /></pdf>",
     1,
     {false},
     1},
    {"prefixed",
     kDecl + "<pdf xmlns:a=\"u\"><a:salta_pagina/><salta_pagina></salta_pagina></pdf>",
     2,
     {false},
     1},
    {"not a child of the root", kDecl + "<pdf><texto><salta_pagina/></texto></pdf>", 1, {true}, 1},
    {"longer name", kDecl + "<pdf><salta_paginas/><salta_pagina a='>'/></pdf>", 1, {false}, 1},
    {"root's end after a text",
     kDecl + "<pdf><linha/></pdf>" + kDecl + "<pdf><formato/></pdf>",
     1,
     {true, false},
     2},
    {"root's end after a drawing", kDecl + "<pdf>\n\x1b*p1X\x1b*p1YA\n</pdf>", 1, {true}, 1},
    {"root's end after a matrix code",
     kDecl + "<pdf><salta_pagina/><codigo2d/></pdf>",
     2,
     {true},
     1},
    {"empty root", kDecl + "<pdf/>", 0, {false}, 1},
    {"no declaration in a PI's name", "<?xml-stylesheet x?>" + kDecl + "<pdf/>", 0, {false}, 1},
    {"doctype", kDecl + "<!DOCTYPE pdf [<!ENTITY a \"<salta_pagina/>\">]><pdf/>", 0, {false}, 1},
};

TEST(Divisor, CountsTheSidesTheReaderEnds) {
    for (const Contagem &c : kContagens) {
        std::vector<size_t> byte_a_byte;
        for (size_t i = 1; i < c.fluxo.size(); ++i)
            byte_a_byte.push_back(i);
        for (const auto &cortes : {std::vector<size_t>{}, byte_a_byte}) {
            Divisor d;
            Registro r;
            size_t i = 0;
            for (size_t k : cortes) {
                Divide(d, std::string_view(c.fluxo).substr(i, k - i), r);
                i = k;
            }
            Divide(d, std::string_view(c.fluxo).substr(i), r);
            TerminaDivisor(d, r);
            EXPECT_EQ(d.lados, c.lados) << c.nome;
            EXPECT_EQ(std::vector<bool>(d.finais.begin(), d.finais.end()), c.finais) << c.nome;
            EXPECT_EQ(r.documentos.size(), c.docs + 1) << c.nome;
            std::string todos;
            for (const auto &doc : r.documentos)
                todos += doc;
            // Every XML byte reaches a document.
            EXPECT_EQ(todos.size() + (c.fluxo.find('\x1b') != std::string::npos ? 11 : 0),
                      c.fluxo.size())
                << c.nome;
        }
    }
}

TEST(Divisor, AttributesBeyondTheBoundAreDropped) {
    std::string tag = "<texto";
    for (long i = 0; i < kAtributosPorElemento + 3; ++i)
        tag += " a" + std::to_string(i) + "=\"v>\"";
    const Resultado r = Divide(kDecl + "<pdf>" + tag + "/></pdf>", {});
    const std::string &doc = r.documentos[1];
    EXPECT_NE(doc.find(" a" + std::to_string(kAtributosPorElemento - 1) + "=\"v>\""),
              std::string::npos);
    EXPECT_EQ(doc.find(" a" + std::to_string(kAtributosPorElemento) + "="), std::string::npos);
    EXPECT_NE(doc.find("/></pdf>"), std::string::npos);
}

TEST(Divisor, DataThatRunIntoTheNextDocumentStopTheStream) {
    struct Caso {
        std::string fluxo, erro;
    };
    const std::vector<Caso> casos = {
        {"\x1b*b9999W" + kDecl + "<pdf/>",
         "Erro no job 1, pagina 1: dados da sequencia de impressora ESC*b#W entram no "
         "documento seguinte"},
        {kDecl + "<pdf><salta_pagina/></pdf>\n\x1b%1BIN;LBabc\n" + kDecl + "<pdf/>",
         "Erro no job 2, pagina 1: rotulo HP-GL/2 LB sem fim entra no documento seguinte"},
        {kDecl + "<pdf><salta_pagina/>\n\x1b*b99W\n</pdf>" + kDecl,
         "Erro no job 1, pagina 2: dados da sequencia de impressora ESC*b#W entram no "
         "documento seguinte"},
    };
    for (const Caso &c : casos) {
        for (size_t corte : {size_t{0}, size_t{3}}) {
            Divisor d;
            Registro r;
            for (size_t i = 0; i < c.fluxo.size(); i += corte == 0 ? c.fluxo.size() : corte)
                Divide(d, std::string_view(c.fluxo).substr(i, corte == 0 ? c.fluxo.size() : corte),
                       r);
            TerminaDivisor(d, r);
            EXPECT_EQ(d.erro, c.erro) << c.fluxo;
        }
    }
}

TEST(Divisor, TakingTheDrawingsOfASide) {
    Divisor d;
    Registro r;
    Divide(d, kFluxo, r);
    TerminaDivisor(d, r);
    std::vector<Elemento> lado;
    EXPECT_EQ(TomaDesenhos(d, 1, lado), 1);  // side 0's was never taken
    EXPECT_EQ(lado.size(), 2u);
    lado.clear();
    EXPECT_EQ(TomaDesenhos(d, 2, lado), 0);
    EXPECT_EQ(lado.size(), 1u);
    EXPECT_TRUE(d.fila.empty());
}

}  // namespace

// A part of the stream: the sides outside it reach the parser without their
// drawn elements, however the stream is cut into blocks, and their drawings
// and control bytes are not kept; the side count and the printer state are
// those of the whole stream.
TEST(Divisor, APartDropsTheDrawnElementsOfTheOtherSides) {
    const std::string lado =
        "<texto>\n    <buf>a\x01</buf>\n</texto>\n<linha><x1>1</x1></linha>\n"
        "<codbar tipo='x>y'/>\n<salta_pagina />\n";
    const std::string run = "\x1b*p300X\x1b*p300YT\n";
    const std::string fluxo = kDecl + "<pdf>\n<formato>A4</formato>\n" + run + lado + run + lado +
                              run + lado + "</pdf>\n" + kDecl + "<pdf>\n" + run + lado + "</pdf>\n";
    // The line feed that ends a run is the XML's, as are those between the
    // dropped elements and inside them (the parser's line numbers are the
    // whole stream's); control bytes never reach the parser.
    const std::string vazio = "\n\n\n\n\n\n<salta_pagina />\n";
    std::string guardado = "\n" + lado;
    guardado.erase(guardado.find('\x01'), 1);
    const std::string esperado = "<pdf>\n<formato>A4</formato>\n" + vazio + guardado + vazio +
                                 "</pdf>\n" + kDecl + "<pdf>\n" + vazio + "</pdf>\n";
    Divisor inteiro;
    Registro todo;
    Divide(inteiro, fluxo, todo);
    TerminaDivisor(inteiro, todo);
    for (size_t corte = 0; corte <= fluxo.size(); ++corte) {
        Divisor d;
        d.guarda_de = 1;
        d.guarda_ate = 2;
        Registro r;
        Divide(d, std::string_view(fluxo).substr(0, corte), r);
        Divide(d, std::string_view(fluxo).substr(corte), r);
        TerminaDivisor(d, r);
        ASSERT_EQ(r.documentos.size(), 3u) << "cut at " << corte;
        ASSERT_EQ(r.documentos[1] + r.documentos[2], kDecl + esperado) << "cut at " << corte;
        EXPECT_EQ(d.lados, 4);
        EXPECT_EQ(d.controles, 1);
        ASSERT_EQ(d.fila.size(), 1u);
        EXPECT_EQ(d.fila.front().first, 1);
        // The printer state the runs left, as in the whole stream.
        EXPECT_EQ(d.pcl.cx, inteiro.pcl.cx);
        EXPECT_EQ(d.pcl.cy, inteiro.pcl.cy);
    }
}

namespace {

struct Leitura {
    std::vector<std::string> documentos;
    long lados;
    std::string erro;
};

Leitura LeParte(const std::string &fluxo, long de, long ate) {
    Divisor d;
    d.guarda_de = de;
    d.guarda_ate = ate;
    Registro r;
    Divide(d, fluxo, r);
    TerminaDivisor(d, r);
    return {r.documentos, d.lados, d.erro};
}

long Linhas(const std::string &s) {
    return std::count(s.begin(), s.end(), '\n');
}

}  // namespace

// A dropped element is passed over as the whole stream's scan reads it,
// whether it is jumped whole or read byte by byte: the same sides, the same
// end, and its lines still counted by the parser.
TEST(Divisor, APartReadsTheOtherSidesAsTheWholeStream) {
    std::string nomes = "<texto>";
    for (size_t k = 0; k <= kNomesPorDocumento; ++k)
        nomes += "<n" + std::to_string(k) + "/>";
    nomes += "</texto>";
    const struct {
        const char *nome;
        std::string fluxo;
    } casos[] = {
        // "<>" starts a name the next '<' abandons: "</>" closes <texto>.
        {"tag sem nome", "<pdf>\n<texto>\n<></></texto>\n  "},
        // The scan drops control bytes: "<a/\x01>" is an empty element, and
        // "<\x01?" starts an instruction.
        {"controle na marcacao",
         "<pdf>\n<texto><a/\x01></b></texto><salta_pagina/><salta_pagina/></pdf>\n"},
        {"controle antes de ?", "<pdf>\n<texto><\x01?x/></texto></pdf>\n"},
        {"nomes alem do limite", kDecl + "<pdf>\n" + nomes + "\n<salta_pagina/></pdf>\n"},
        {"linhas",
         "<pdf>\n<texto>a\nb\n</texto>\n<salta_pagina/>\n<linha\n>\n</linha><<\n</pdf>\n"},
    };
    for (const auto &caso : casos) {
        const Leitura inteiro = LeParte(caso.fluxo, 0, LONG_MAX);
        for (long de = 0; de <= 2; ++de) {
            const Leitura parte = LeParte(caso.fluxo, de, de + 1);
            EXPECT_EQ(parte.lados, inteiro.lados) << caso.nome << ", part from " << de;
            EXPECT_EQ(parte.erro, inteiro.erro) << caso.nome << ", part from " << de;
            ASSERT_EQ(parte.documentos.size(), inteiro.documentos.size()) << caso.nome;
            for (size_t k = 0; k < parte.documentos.size(); ++k)
                EXPECT_EQ(Linhas(parte.documentos[k]), Linhas(inteiro.documentos[k]))
                    << caso.nome << ", part from " << de << ", document " << k;
        }
    }
}

namespace {

// What a block leaves of the splitter that a worker forked at a cut, or the
// next block, goes on from.
std::string Estado(const Divisor &d) {
    return std::to_string(static_cast<int>(d.lexico)) + "," + std::to_string(d.profundidade) + "," +
           std::to_string(d.podando) + std::to_string(d.saltado) + std::to_string(d.conteudo) +
           std::to_string(d.inicio_linha) + std::to_string(d.em_pcl) + "," +
           std::to_string(d.lados) + "," + std::to_string(d.documentos) + "," +
           std::to_string(d.controles) + "," + std::to_string(d.linhas_podadas) + "," +
           std::to_string(d.menor) + "," + std::to_string(d.corte) + "," +
           std::to_string(d.nomes.size()) + "," + std::to_string(d.hash_nome) + "," + d.fecho +
           "," + d.nome + "," + d.xml + "," + d.erro;
}

// The stream cut at `cortes`, the sides [de, ate) kept, by `divide`: what
// the documents received and the state after every block.
std::vector<std::string> Passagem(void (*divide)(Divisor &, std::string_view, DestinoXml &),
                                  const std::string &fluxo, const std::vector<size_t> &cortes,
                                  long de, long ate) {
    Divisor d;
    d.guarda_de = de;
    d.guarda_ate = ate;
    Registro r;
    std::vector<std::string> estados;
    size_t i = 0;
    for (size_t c : cortes) {
        divide(d, std::string_view(fluxo).substr(i, c - i), r);
        estados.push_back(Estado(d));
        i = c;
    }
    divide(d, std::string_view(fluxo).substr(i), r);
    TerminaDivisor(d, r);
    estados.push_back(Estado(d));
    estados.insert(estados.end(), r.documentos.begin(), r.documentos.end());
    return estados;
}

}  // namespace

// The pass that draws none of the sides it drops jumps over their drawn
// elements; wherever it can and wherever it must fall back to the scan of
// every byte, it leaves the splitter as Divide does, however the stream is
// cut.
TEST(Divisor, ThePassThatDropsJumpsAsTheScanReads) {
    std::string nomes = "<texto>";
    for (size_t k = 0; k <= kNomesPorDocumento; ++k)
        nomes += "<n" + std::to_string(k) + "/>";
    nomes += "</texto>";
    std::string muitas = "<linha>";
    for (int k = 0; k < 70; ++k)
        muitas += "<x" + std::to_string(k % 3) + ">1</x" + std::to_string(k % 3) + ">\n";
    muitas += "</linha>\n";
    const std::string lado =
        "<texto>\n    <x>0.60</x>\n    <buf>Jo\xe3o &amp; <b/> a&gt;b</buf>\n</texto>\n"
        "<codbar>\n    <conteudo>12\x01</conteudo>\n</codbar>\n<imagem></imagem>\n"
        "<codigo2d><lado>1</lado></codigo2d>\n"
        "<salta_pagina />\n";
    const std::vector<std::string> casos = {
        kDecl + "<pdf>\n" + lado + lado + "\x1b*p300X\x1b*p300YT\n" + lado + "</pdf>\n" + kDecl +
            "<pdf>\n" + lado + "</pdf>\n",
        // Content the jump refuses: the same name inside, a comment, a quote,
        // a control byte in a tag, an end tag too many, a run after a line
        // feed, a tag without a name, an unclosed tag.
        kDecl +
            "<pdf>\n<texto><texto/></texto>\n<linha><!-- x --></linha>\n"
            "<retangulo><a b='1'/></retangulo>\n<texto><a\x02/></texto>\n"
            "<texto></a></texto>\n<texto>\n\x1b*p3X\n</texto>\n<texto><></texto>\n"
            "<linha><a</linha>\n<salta_pagina/></pdf>\n",
        // Start tags the jump leaves to the scan: a prefix, an attribute, a
        // blank, a name the block cuts, a drawn name that is longer.
        kDecl +
            "<pdf>\n<p:texto><buf/></p:texto>\n<texto a='1'><buf/></texto>\n"
            "<texto ><buf/></texto>\n<textos><buf/></textos>\n<salta_pagina/></pdf>\n",
        kDecl + "<pdf>\n" + nomes + "\n<salta_pagina/></pdf>\n",
        kDecl + "<pdf>\n" + muitas + "<salta_pagina/></pdf>\n",
        "<pdf>\n<texto>a\nb\n</texto>\n<salta_pagina/>\n<linha\n>\n</linha><<\n</pdf>\n",
        "\n<texto><buf/></texto>\n" + kDecl + "<pdf><linha/></pdf>\n",
    };
    for (const std::string &fluxo : casos) {
        std::vector<std::vector<size_t>> cortes = {{}};
        // Every cut of the short streams, some of the long ones.
        const size_t passo = fluxo.size() < 2000 ? 1 : fluxo.size() / 100;
        for (size_t c = 1; c < fluxo.size(); c += passo)
            cortes.push_back({c});
        cortes.emplace_back();
        for (size_t c = 1; c < fluxo.size(); c += 7 * passo)
            cortes.back().push_back(c);
        for (const auto &[de, ate] : {std::pair{0L, 0L}, std::pair{1L, 2L}})
            for (const auto &c : cortes)
                ASSERT_EQ(Passagem(DivideContando, fluxo, c, de, ate),
                          Passagem(Divide, fluxo, c, de, ate))
                    << "sides " << de << " to " << ate << ", " << c.size() << " cuts from "
                    << (c.empty() ? 0 : c[0]) << ", stream " << fluxo.substr(0, 60);
    }
}
