/*
 * Pins the page writer's output byte for byte. Drawing operations append XML lines to the writer's
 * page buffer, a flush sends them to a captured stream, and the tests compare what arrives there.
 * The rounded rectangle goes straight to the stream, so its tests look at order and position as
 * well. Other tests call the unit conversion and the number formatting directly, or divert the
 * trace output for a while. GoogleTest builds a new fixture for each test, so each starts from the
 * process-start settings and an empty buffer.
 */
#include "output/imp.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>

#include "base/diag.h"
#include "output/captura_test.h"
#include "output/formata_real.h"
#include "output/md5.h"
#include "output/saida.h"
#include "page/chave.h"

namespace {

class Imp : public ::testing::Test {
  protected:
    // The page buffer as it reaches the output stream.
    std::string Pagina() {
        // The flush empties the buffer and the tests count on Le giving only what arrived since
        // the last read, so a second call returns just what was drawn in between.
        ImprimePdf(esc);
        return captura.Le();
    }

    // Must stay declared before the writer: members are built in declaration order and destroyed
    // in reverse, and the writer keeps a reference to this object's stream for its whole life.
    Captura captura;
    Escritor esc{captura.saida};
};

// The header for untouched settings. The duplex line is absent because it is written only when the
// flag is set.
constexpr char kCabecalhoPadrao[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<pdf>\n"
    "<formato>CARTA</formato>\n"
    "<orientacao>RETRATO</orientacao>\n";

TEST_F(Imp, HeaderFollowsThePageSettings) {
    InicializaImp(esc);
    EXPECT_EQ(Pagina(), kCabecalhoPadrao);
    // The horizontal margin starts at 0 and is set by InicializaImp itself, whatever the paper or
    // orientation.
    EXPECT_EQ(esc.ajustes.margemx, 72);

    AjustaPapel(esc.ajustes, "A4");
    AjustaOrientacao(esc.ajustes, "PAISAGEM");
    AjustaDuplex(esc.ajustes, true);
    // A second document on the same writer: the flush clears the buffer and the start of the side
    // but leaves the settings, so only the three changes above alter the header.
    InicializaImp(esc);
    EXPECT_EQ(Pagina(),
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
              "<pdf>\n"
              "<formato>A4</formato>\n"
              "<orientacao>PAISAGEM</orientacao>\n"
              "<duplex />\n");
    EXPECT_EQ(esc.ajustes.margemx, 72);  // landscape too
}

TEST_F(Imp, ImprimePdfWritesTheBufferOnceAndEmptiesIt) {
    InicializaImp(esc);
    EXPECT_EQ(ConteudoPdf(esc), kCabecalhoPadrao);
    EXPECT_EQ(Pagina(), kCabecalhoPadrao);
    EXPECT_TRUE(ConteudoPdf(esc).empty());
    EXPECT_EQ(Pagina(), "");
}

TEST_F(Imp, TextElement) {
    std::string texto = "S\\~ao Paulo & <cia>";
    DesenhaTexto(esc, 1.5f, -1, "A10", "N", texto);
    EXPECT_EQ(Pagina(),
              "<texto>\n"
              "    <x>1.50</x>\n"
              "    <y>-1.00</y>\n"
              "    <fonte>A10</fonte>\n"
              "    <atrib>N</atrib>\n"
              "    <buf>S\xE3o Paulo &amp; &lt;cia&gt;</buf>\n"
              "</texto>\n");
    // Still holds the bare & and <: escaping is done only while copying into the page buffer,
    // after the accent step has changed the caller's string.
    EXPECT_EQ(texto, "S\xE3o Paulo & <cia>");  // rewritten in place by the accent step
}

TEST_F(Imp, EmptyTextDrawsNothingButALoneBackslashDoes) {
    std::string vazio;
    DesenhaTexto(esc, 1, 1, "A10", "", vazio);
    EXPECT_EQ(Pagina(), "");

    std::string barra = "\\";
    DesenhaTexto(esc, 1, 1, "A10", "", barra);
    EXPECT_NE(Pagina().find("    <buf></buf>\n"), std::string::npos);
}

TEST_F(Imp, FontAndAttributeAreEscapedButNotAccented) {
    // The font carries a backslash, an apostrophe and a letter, which the accent step would join
    // if it saw them. Only the text itself goes through that step, so the backslash must come out
    // intact and the apostrophe as an entity.
    std::string texto = "x";
    DesenhaTexto(esc, 0, 0, "A<1>\\'a", "N&\"I'", texto);
    const std::string s = Pagina();
    EXPECT_NE(s.find("    <fonte>A&lt;1&gt;\\&apos;a</fonte>\n"), std::string::npos) << s;
    EXPECT_NE(s.find("    <atrib>N&amp;&quot;I&apos;</atrib>\n"), std::string::npos) << s;
}

TEST_F(Imp, NumbersPrintWithTwoDecimalsOfTheWidenedValue) {
    // 0.125 and 0.375 are exact in binary, so both are true ties and go to the even digit: 0.12
    // and 0.38. A negative value that rounds to zero keeps its sign.
    struct {
        float valor;
        const char *impresso;
    } const casos[] = {
        {0.125f, "0.12"},   {0.375f, "0.38"}, {-1, "-1.00"},      {0, "0.00"},
        {10.999f, "11.00"}, {0.1f, "0.10"},   {-0.001f, "-0.00"},
    };
    for (const auto &c : casos) {
        std::string s;
        FormataReal(c.valor, s);
        EXPECT_EQ(s, c.impresso) << c.valor;
    }
}

TEST_F(Imp, LineElement) {
    DesenhaLinha(esc, 0.125f, 1, 2.5f, 3, 4);
    EXPECT_EQ(Pagina(),
              "<linha>\n"
              "    <x1>0.12</x1>\n"
              "    <y1>1.00</y1>\n"
              "    <x2>2.50</x2>\n"
              "    <y2>3.00</y2>\n"
              "    <espessura>4</espessura>\n"
              "</linha>\n");
}

TEST_F(Imp, RectangleFarCornerIsSummedInDouble) {
    // Widened to double, 0.1f and 0.025f are each slightly above their decimal values and add up
    // to about 0.125000002, which prints 0.13. A float sum would round to exactly 0.125, a tie
    // that prints 0.12.
    DesenhaRetang(esc, 0.1f, 1, 0.025f, 2, 5, -1);
    EXPECT_EQ(Pagina(),
              "<retangulo>\n"
              "    <x1>0.10</x1>\n"
              "    <y1>1.00</y1>\n"
              "    <x2>0.13</x2>\n"
              "    <y2>3.00</y2>\n"
              "    <cinza>5</cinza>\n"
              "    <borda>-1</borda>\n"
              "</retangulo>\n");
}

TEST_F(Imp, ImageElement) {
    const std::string esperado =
        "<imagem>\n"
        "    <x>1.00</x>\n"
        "    <y>2.00</y>\n"
        "    <largura>3.00</largura>\n"
        "    <altura>0.50</altura>\n"
        "    <arquivo>logo&amp;&lt;1&gt;.bmp</arquivo>\n"
        "</imagem>\n";
    DesenhaImagem(esc, 1, 2, 3, 0.5f, "logo&<1>.bmp");
    EXPECT_EQ(Pagina(), esperado);
}

TEST_F(Imp, BarcodeContentIsCutAtItsFirstBlank) {
    std::string conteudo = "12 34";
    DesenhaCodBar(esc, 1, 2, 40, "<i25>", conteudo);
    EXPECT_EQ(conteudo, "12");
    EXPECT_EQ(Pagina(),
              "<codbar>\n"
              "    <x>1.00</x>\n"
              "    <y>2.00</y>\n"
              "    <altura>40</altura>\n"
              "    <tipo>&lt;i25&gt;</tipo>\n"
              "    <conteudo>12</conteudo>\n"
              "</codbar>\n");

    // A leading blank cuts the content to nothing, so neither this call nor the one with an empty
    // string opens an element; one read checks both.
    std::string branco = " 1234";
    DesenhaCodBar(esc, 1, 2, 40, "i25", branco);
    std::string vazio;
    DesenhaCodBar(esc, 1, 2, 40, "i25", vazio);
    EXPECT_EQ(Pagina(), "");

    std::string especial = "A&B";
    DesenhaCodBar(esc, 1, 2, 40, "c39", especial);
    EXPECT_NE(Pagina().find("    <conteudo>A&amp;B</conteudo>\n"), std::string::npos);
}

// A barcode's own module, in thousandths of an inch; a control byte of its
// content as its mark, which the renderer refuses the content for.
TEST_F(Imp, BarcodeModuleAndControlBytes) {
    // The hex escape ends at '<' because that is no hex digit; a digit or a letter A to F there
    // would be swallowed into it. The content is written in pieces: AB, the mark for byte 01, then
    // the escaped rest.
    std::string conteudo = "AB\x01<1";
    DesenhaCodBar(esc, 1, 2, 40, "C128", conteudo, 0.013f);
    EXPECT_EQ(Pagina(),
              "<codbar>\n"
              "    <x>1.00</x>\n"
              "    <y>2.00</y>\n"
              "    <altura>40</altura>\n"
              "    <tipo>C128</tipo>\n"
              "    <conteudo>AB&#xE001;&lt;1</conteudo>\n"
              "    <modulo>0.013</modulo>\n"
              "</codbar>\n");
}

// A matrix symbol: the whole line but the blanks at its ends.
TEST_F(Imp, MatrixSymbolTakesTheWholeLine) {
    // Unlike the linear barcode, inner blanks stay. The byte 1F is not trimmed as a blank although
    // only blanks follow it, and it comes out as the mark E01F.
    std::string conteudo = "  Conta 12 & R$ 5\x1f  ";
    DesenhaCodigo2D(esc, 1, 2, 1.5f, "QRCODE", conteudo);
    EXPECT_EQ(conteudo, "Conta 12 & R$ 5\x1f");
    EXPECT_EQ(Pagina(),
              "<codigo2d>\n"
              "    <x>1.00</x>\n"
              "    <y>2.00</y>\n"
              "    <lado>1.50</lado>\n"
              "    <tipo>QRCODE</tipo>\n"
              "    <conteudo>Conta 12 &amp; R$ 5&#xE01F;</conteudo>\n"
              "</codigo2d>\n");
    std::string branco = "   ";
    DesenhaCodigo2D(esc, 1, 2, 1.5f, "QRCODE", branco);
    EXPECT_EQ(Pagina(), "");
}

TEST_F(Imp, AFragmentOfAnyLengthIsWrittenWhole) {
    // Each & becomes five bytes, so 5000 of them fill 25000. Room is reserved from the value's own
    // length at its largest growth, not from a fixed size.
    std::string texto(5000, '&');
    DesenhaTexto(esc, 0, 0, std::string(3000, 'F'), "", texto);
    const std::string s = Pagina();
    EXPECT_NE(s.find("    <fonte>" + std::string(3000, 'F') + "</fonte>\n"), std::string::npos);
    std::string buf = "    <buf>";
    for (int i = 0; i < 5000; ++i)
        buf += "&amp;";
    EXPECT_NE(s.find(buf + "</buf>\n"), std::string::npos);
}

TEST_F(Imp, RoundedRectangleGoesAheadOfTheBufferedSide) {
    DefineMargemVertical(esc.ajustes, 0);
    InicializaImp(esc);
    DesenhaLinha(esc, 0, 0, 1, 1, 1);
    // 1 inch is 300 dots; the position loses the margins.
    DesenhaRetangA(esc, 1, 1, 1, 0.5f, "1111", 3);
    const std::string s = Pagina();
    // The size is in decipoints, 2.4 to a dot: 300 dots give 720 and 150 give 360. Across, 300
    // less the margin of 72 is 228; down, the margin is 0 and 300 stays. It comes first although
    // drawn last, because the header and the line wait in the buffer until the flush.
    EXPECT_EQ(s.find("\x1b*c720x360Y\x1b*p228X\x1b*p300Y\x1b*c0T"), 0u) << s;
    const size_t fim_retangulo = s.find("\x1b%1A");
    ASSERT_NE(fim_retangulo, std::string::npos);
    // Skipping the four bytes of the closing sequence leaves exactly the page buffer, so nothing
    // may stand between the two.
    EXPECT_EQ(s.substr(fim_retangulo + 4), std::string(kCabecalhoPadrao) +
                                               "<linha>\n"
                                               "    <x1>0.00</x1>\n"
                                               "    <y1>0.00</y1>\n"
                                               "    <x2>1.00</x2>\n"
                                               "    <y2>1.00</y2>\n"
                                               "    <espessura>1</espessura>\n"
                                               "</linha>\n");
}

TEST_F(Imp, RoundedRectanglePositionUsesBothMargins) {
    InicializaImp(esc);  // the document's horizontal margin
    DefineMargemVertical(esc.ajustes, 156);
    DesenhaRetangA(esc, 0.7f, 1, 0.65f, 1.5f, "0000", 1);
    // 0.7 inch is held below 0.7: 209.99.. - 72 truncates to 137. So is
    // 0.65: 194 dots, which are 465 decipoints.
    const std::string s = captura.Le();
    // Read without a flush, so the header is still in the buffer and only the rectangle has
    // arrived. Down, 300 less 156 gives 144; the height of 450 dots gives 1080 decipoints.
    EXPECT_EQ(s.find("\x1b*c465x1080Y\x1b*p137X\x1b*p144Y\x1b*c0T"), 0u) << s;
}

TEST(EmPontos, TruncatesTowardZeroAndClamps) {
    struct {
        float polegadas;
        int margem;
        int pontos;
    } const casos[] = {
        {1, 72, 228},        {0.7f, 72, 137},      {0.2f, 72, -11}, {0.24f, 72, 0},
        {1, 156, 144},       {0.65f, 0, 194},      {0.5f, 0, 150},  {-1, 0, -300},
        {1e30f, 0, INT_MAX}, {-1e30f, 0, INT_MIN},
    };
    // The cases just below zero tell truncation from rounding down: 0.2f gives about -11.999999
    // and must yield -11, and 0.24f falls a hair short of 72 dots and must yield 0, not -1.
    for (const auto &c : casos)
        EXPECT_EQ(EmPontos(c.polegadas, c.margem), c.pontos) << c.polegadas << " - " << c.margem;
    EXPECT_EQ(EmPontos(std::numeric_limits<float>::quiet_NaN(), 0), 0);
}

TEST_F(Imp, TraceLinesOfTheDrawingOperations) {
    // The trace goes to a plain function, so the text is kept in a static:
    // emptied here, or a repeated run would find the last run's lines first.
    static std::string rastro;
    rastro.clear();
    DestinoDiag destino;
    destino.trace = [](std::string_view linha) { rastro += linha; };
    // The earlier destination is kept and put back before the comparison, so that later tests do
    // not go on writing into this string.
    const DestinoDiag antes = DefineDestinoDiag(destino);
    std::string texto = "a\\'e";
    DesenhaTexto(esc, 0, 0, "A10", "", texto);
    std::string vazio;
    DesenhaTexto(esc, 0, 0, "A10", "", vazio);
    DesenhaLinha(esc, 0, 0, 1, 1, 1);
    DesenhaRetang(esc, 0, 0, 1, 1, 0, 0);
    DesenhaRetangA(esc, 0, 0, 1, 1, "0000", 1);
    DesenhaImagem(esc, 0, 0, 1, 1, "logo.bmp");
    std::string codigo = "12 34";
    DesenhaCodBar(esc, 0, 0, 10, "i25", codigo);
    std::string branco = " 9";
    DesenhaCodBar(esc, 0, 0, 10, "i25", branco);
    DefineDestinoDiag(antes);
    // Text is traced before the accent step and before the test for emptiness, hence the raw
    // backslash and the empty brackets. A barcode is traced after its cut, hence 12 alone. The
    // rounded rectangle adds no line.
    EXPECT_EQ(rastro,
              "texto [a\\'e]\n"
              "texto []\n"
              "linha\n"
              "retang\n"
              "imagem [logo.bmp]\n"
              "codbar [12]\n"
              "codbar []\n");
}

TEST_F(Imp, NulByteInATextEndsItsLine) {
    // Only a caller of the writer can hand in such a text; its line stops at
    // the NUL, as a C string would, and the element goes on with the next line.
    std::string texto("a<b\0c", 5);
    // The explicit lengths keep the NUL inside both values; built from a plain C string they would
    // end before it. The line feed belongs to the closing tag, so the next tag follows on the same
    // line.
    DesenhaTexto(esc, 1, 1, std::string_view("A1\0x", 4), "N", texto);
    EXPECT_EQ(Pagina(),
              "<texto>\n"
              "    <x>1.00</x>\n"
              "    <y>1.00</y>\n"
              "    <fonte>A1"
              "    <atrib>N</atrib>\n"
              "    <buf>a&lt;b"
              "</texto>\n");
}

TEST_F(Imp, SettingsChangeThroughTheirFunctionsOnly) {
    AjustaPapel(esc.ajustes, "A4");
    AjustaPapel(esc.ajustes, "OFICIO");  // no such paper: nothing changes
    AjustaOrientacao(esc.ajustes, "PAISAGEM");
    // Names are matched exactly, case included, so this leaves the landscape set just above.
    AjustaOrientacao(esc.ajustes, "paisagem");
    EXPECT_EQ(esc.ajustes.papel, Papel::A4);
    EXPECT_EQ(esc.ajustes.orientacao, 'l');
    AjustaPapel(esc.ajustes, "CARTA");
    AjustaOrientacao(esc.ajustes, "RETRATO");
    EXPECT_EQ(esc.ajustes.papel, Papel::Carta);
    EXPECT_EQ(esc.ajustes.orientacao, 'p');
    LembraFonte(esc.ajustes, "A10");
    DefineMargemVertical(esc.ajustes, 156);
    NovoGrupoDeObjetos(esc.ajustes);  // forgets the font, keeps the margin
    EXPECT_EQ(esc.ajustes.fonte, "");
    EXPECT_EQ(esc.ajustes.margemy, 156);
}

// Each writer has its own settings, page buffer and start of the side: a
// run's document is not touched by another writer's, and a key goes after
// the header of its own writer's document.
TEST_F(Imp, WritersAreIndependent) {
    // Changed before the second writer is built, so that any setting shared between the two would
    // show in its starting values.
    AjustaPapel(esc.ajustes, "A4");
    AjustaDuplex(esc.ajustes, true);
    InicializaImp(esc);
    DesenhaLinha(esc, 0, 0, 1, 1, 1);

    Captura outra_captura;
    Escritor outro{outra_captura.saida};
    EXPECT_EQ(outro.ajustes.papel, Papel::Carta);
    EXPECT_FALSE(outro.ajustes.duplex);
    EXPECT_EQ(outro.ajustes.margemx, 0);
    std::string texto = "b";
    DesenhaTexto(outro, 1, 1, "A10", "", texto);
    // The key goes in at the recorded start of the side and the bytes after it move up. This
    // writer never wrote a header, so its start is 0; the other's lies after its header. Marking
    // both before either flush would expose a shared position.
    MarcaChave(outro, "k2");
    MarcaChave(esc, "k1");
    ImprimePdf(outro);
    const std::string s = outra_captura.Le();
    // Found at position 0, so nothing precedes the key; the same test on the other writer's page
    // puts its key right after the header.
    EXPECT_EQ(s.find(InstrucaoDeChave("k2") + "<texto>\n"), 0u) << s;
    EXPECT_EQ(s.find("<linha>"), std::string::npos) << s;

    const std::string p = Pagina();
    const std::string cabecalho =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
        "<pdf>\n"
        "<formato>A4</formato>\n"
        "<orientacao>RETRATO</orientacao>\n"
        "<duplex />\n";
    EXPECT_EQ(p.find(cabecalho + InstrucaoDeChave("k1") + "<linha>\n"), 0u) << p;
    EXPECT_EQ(p.find("<texto>"), std::string::npos) << p;
}

}  // namespace
