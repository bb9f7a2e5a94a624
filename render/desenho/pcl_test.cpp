#include "render/desenho/pcl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "render/desenho/avisos.h"

namespace {

constexpr double kPt = 72.0 / 300.0;  // points per dot

// The converter's signature text at x 0.6 in, y 9.6 in, font C8.
const std::string kAssinatura =
    "\x1b*p108X\x1b*p2880Y\x1b(s0B\x1b(s0S\x1b(s4099t0p15H43c7.b39e.a525.f358.6ec7.000f.2ad6.53c4";

// The converter's rounded rectangle of 300 x 150 dots at (100, 200), corners
// given, thickness 3.
// The sequences the converter writes for a rounded frame at (100, 200)
// dots, `w` by `h`, thickness 3.
std::string Retanga(const char *cantos, int w = 300, int h = 150) {
    auto n = [](int v) { return std::to_string(v); };
    std::string s = "\x1b*c" + n(w * 12 / 5) + "x" + n(h * 12 / 5) +
                    "Y\x1b*p100X\x1b*p200Y\x1b*c0T\x1b%1BIN;SP1;SC0," + n(w) + "," + n(h) +
                    ",0;PW0.600000;PU3,33;";
    s += cantos[0] == '0' ? "PD;AA33,33,90;" : "PD3,3;";
    s += "PD" + n(w - 33) + ",3;";
    s += cantos[1] == '0' ? "PA" + n(w - 33) + ",3;PD;AA" + n(w - 33) + ",33,90;"
                          : "PD" + n(w - 3) + ",3;";
    s += "PD" + n(w - 3) + "," + n(h - 33) + ";";
    s += cantos[2] == '0'
             ? "PA" + n(w - 3) + "," + n(h - 33) + ";PD;AA" + n(w - 33) + "," + n(h - 33) + ",90;"
             : "PD" + n(w - 3) + "," + n(h - 3) + ";";
    s += "PD33," + n(h - 3) + ";";
    s += cantos[3] == '0' ? "PA33," + n(h - 3) + ";PD;AA33," + n(h - 33) + ",90;"
                          : "PD3," + n(h - 3) + ";";
    s += "PD3,33;\x1b%1A";
    return s;
}

std::vector<Elemento> Interpreta(const std::string &bytes, size_t pedaco = 0,
                                 size_t *tomados = nullptr) {
    Pcl p;
    std::vector<Elemento> saida;
    size_t total = 0;
    if (pedaco == 0) pedaco = bytes.size();
    for (size_t i = 0; i < bytes.size(); i += pedaco) {
        const std::string_view v = std::string_view(bytes).substr(i, pedaco);
        const size_t n = InterpretaPcl(p, v, saida);
        total += n;
        if (n < v.size()) break;
    }
    TerminaPcl(p, saida);
    if (tomados) *tomados = total;
    return saida;
}

TEST(Pcl, SignatureTextAtTheCursorWithTheFixedPitchFont) {
    const auto e = Interpreta(kAssinatura);
    ASSERT_EQ(e.size(), 1u);
    const auto &t = std::get<Texto>(e[0]);
    EXPECT_DOUBLE_EQ(t.x, (108 + 72) * kPt);  // the left margin of 72 dots
    EXPECT_DOUBLE_EQ(t.y, 2880 * kPt);
    EXPECT_EQ(t.fonte.face, Face::Mono);
    EXPECT_DOUBLE_EQ(t.fonte.tamanho, 8);  // 15 characters per inch
    EXPECT_FALSE(t.fonte.negrito);
    EXPECT_FALSE(t.fonte.italico);
    EXPECT_EQ(t.texto, "43c7.b39e.a525.f358.6ec7.000f.2ad6.53c4");
}

TEST(Pcl, FontSelectionsFullAndShort) {
    // Full proportional selection bold italic; then only the height changes;
    // then the fixed font and only its pitch; a negative X is absolute.
    const auto e = Interpreta(
        "\x1b*p0X\x1b*p300Y\x1b(s3B\x1b(s1S\x1b(s16602t1p12Vab"
        "\x1b*p0X\x1b*p600Y\x1b(s3B\x1b(s1S\x1b(s10Vcd"
        "\x1b*p-11X\x1b*p900Y\x1b(s0B\x1b(s0S\x1b(s4099t0p12Hef\x1b(s10Hgh");
    ASSERT_EQ(e.size(), 4u);
    const auto &a = std::get<Texto>(e[0]), &b = std::get<Texto>(e[1]);
    const auto &c = std::get<Texto>(e[2]), &d = std::get<Texto>(e[3]);
    EXPECT_EQ(a.fonte.face, Face::Sans);
    EXPECT_DOUBLE_EQ(a.fonte.tamanho, 12);
    EXPECT_TRUE(a.fonte.negrito && a.fonte.italico);
    EXPECT_DOUBLE_EQ(b.fonte.tamanho, 10);
    EXPECT_EQ(b.fonte.face, Face::Sans);
    EXPECT_EQ(c.fonte.face, Face::Mono);
    EXPECT_DOUBLE_EQ(c.fonte.tamanho, 10);  // 12 per inch
    EXPECT_DOUBLE_EQ(c.x, 61 * kPt);
    EXPECT_FALSE(c.fonte.negrito || c.fonte.italico);
    // A text after text goes on where the previous one ended.
    EXPECT_TRUE(d.segue);
    EXPECT_DOUBLE_EQ(d.fonte.tamanho, 12);  // 10 per inch
}

TEST(Pcl, RelativeMoveAfterTextStartsFromItsEnd) {
    // The end of a text is known only to the drawing: a relative move after
    // it is a distance from that end, added up; an absolute one ends it.
    const auto e = Interpreta(
        "\x1b*p228X\x1b*p300Y\x1b(s4099t0p10HAAAA\x1b*p+0XBBBB\x1b*p+30X\x1b*p+6XCCCC"
        "\x1b*p+0Y\x1b*p100XDDDD\x1b*p+12XEEEE");
    ASSERT_EQ(e.size(), 5u);
    const auto &a = std::get<Texto>(e[0]), &b = std::get<Texto>(e[1]);
    const auto &c = std::get<Texto>(e[2]), &d = std::get<Texto>(e[3]);
    const auto &f = std::get<Texto>(e[4]);
    EXPECT_FALSE(a.segue);
    EXPECT_TRUE(b.segue);
    EXPECT_DOUBLE_EQ(b.desvio, 0);
    EXPECT_TRUE(c.segue);
    EXPECT_DOUBLE_EQ(c.desvio, 36 * kPt);
    EXPECT_FALSE(d.segue);
    EXPECT_DOUBLE_EQ(d.x, 172 * kPt);
    EXPECT_TRUE(f.segue);
    EXPECT_DOUBLE_EQ(f.desvio, 12 * kPt);
}

struct Caixa {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    int curvas = 0;
};

Caixa CaixaDe(const Caminho &c) {
    Caixa k;
    for (const Segmento &s : c.segmentos) {
        const int n = s.tipo == 'c' ? 3 : 1;
        k.curvas += s.tipo == 'c';
        for (int i = 0; i < n; ++i) {
            k.x0 = std::min(k.x0, s.x[i]);
            k.x1 = std::max(k.x1, s.x[i]);
            k.y0 = std::min(k.y0, s.y[i]);
            k.y1 = std::max(k.y1, s.y[i]);
        }
    }
    return k;
}

TEST(Pcl, RoundedRectangleInFrameCoordinates) {
    for (const char *cantos : {"0000", "1111", "0101"}) {
        SCOPED_TRACE(cantos);
        const auto e = Interpreta(Retanga(cantos));
        ASSERT_EQ(e.size(), 1u);
        const auto &c = std::get<Caminho>(e[0]);
        EXPECT_NEAR(c.largura, 0.6 * 72 / 25.4, 1e-9);
        // The outline is inset by 3 dots in the frame anchored at the cursor.
        const Caixa k = CaixaDe(c);
        EXPECT_NEAR(k.x0, (172 + 3) * kPt, 1e-6);
        EXPECT_NEAR(k.x1, (172 + 297) * kPt, 1e-6);
        EXPECT_NEAR(k.y0, (200 + 3) * kPt, 1e-6);
        EXPECT_NEAR(k.y1, (200 + 147) * kPt, 1e-6);
        EXPECT_EQ(k.curvas, static_cast<int>(std::count(cantos, cantos + 4, '0')));
        // Closed: it ends where it began, on the left edge 30 dots down.
        const Segmento &m = c.segmentos.front(), &f = c.segmentos.back();
        EXPECT_NEAR(m.x[0], 175 * kPt, 1e-6);
        EXPECT_NEAR(m.y[0], 233 * kPt, 1e-6);
        EXPECT_NEAR(f.x[f.tipo == 'c' ? 2 : 0], 175 * kPt, 1e-6);
        EXPECT_NEAR(f.y[f.tipo == 'c' ? 2 : 0], 233 * kPt, 1e-6);
    }
}

TEST(Pcl, RoundedFrameOfZeroHeightIsALineOfItsWidth) {
    // Its scaling has an empty vertical range, as its frame has no height:
    // every point falls on the frame's one line.
    const auto e = Interpreta(Retanga("0000", 300, 0));
    ASSERT_EQ(e.size(), 1u);
    const Caixa k = CaixaDe(std::get<Caminho>(e[0]));
    EXPECT_NEAR(k.x0, (172 + 3) * kPt, 1e-6);
    EXPECT_NEAR(k.x1, (172 + 297) * kPt, 1e-6);
    EXPECT_NEAR(k.y0, 200 * kPt, 1e-6);
    EXPECT_NEAR(k.y1, 200 * kPt, 1e-6);
}

TEST(Pcl, RoundedCornerArcPassesHalfWayRound) {
    const auto e = Interpreta(Retanga("0111"));
    const auto &c = std::get<Caminho>(e[0]);
    // The first curve is the top-left arc about (33, 33) of radius 30: its
    // middle, t = 1/2 of the cubic, lies on the circle.
    const Segmento *arco = nullptr;
    for (const auto &s : c.segmentos)
        if (s.tipo == 'c') arco = &s;
    ASSERT_NE(arco, nullptr);
    const double x0 = 175 * kPt, y0 = 233 * kPt;  // start: (3, 33) in the frame
    const double mx = (x0 + 3 * arco->x[0] + 3 * arco->x[1] + arco->x[2]) / 8;
    const double my = (y0 + 3 * arco->y[0] + 3 * arco->y[1] + arco->y[2]) / 8;
    const double cx = (172 + 33) * kPt, cy = (200 + 33) * kPt;
    EXPECT_NEAR(std::hypot(mx - cx, my - cy), 30 * kPt, 0.01);
    EXPECT_LT(mx, cx);  // on the top-left quarter
    EXPECT_LT(my, cy);
}

TEST(Pcl, PiecesOfAnySizeGiveTheSameDrawing) {
    const std::string s = kAssinatura + Retanga("0110") + kAssinatura;
    const auto inteiro = Interpreta(s);
    ASSERT_EQ(inteiro.size(), 3u);
    for (size_t pedaco : {1, 2, 3, 7, 64}) {
        const auto e = Interpreta(s, pedaco);
        ASSERT_EQ(e.size(), inteiro.size()) << pedaco;
        EXPECT_EQ(std::get<Texto>(e[0]).texto, std::get<Texto>(inteiro[0]).texto);
        EXPECT_EQ(std::get<Caminho>(e[1]).segmentos.size(),
                  std::get<Caminho>(inteiro[1]).segmentos.size());
        EXPECT_DOUBLE_EQ(std::get<Texto>(e[2]).y, std::get<Texto>(inteiro[2]).y);
    }
}

TEST(Pcl, TheRunEndsWhereTheDescriptionResumesNeverInsideData) {
    // Unknown sequences are skipped by their syntax, the data of a counted
    // one whatever it holds ('<' and newline included).
    ReiniciaAvisos();
    const std::string s = "\x1b&l1O\x1b*b4W<\n<!\x1b*p0X\x1b*p0YX<texto>";
    size_t tomados = 0;
    const auto e = Interpreta(s, 0, &tomados);
    EXPECT_EQ(tomados, s.find("<texto>"));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(std::get<Texto>(e[0]).texto, "X");
    EXPECT_EQ(TotalAvisos(), 2);
    // A newline where text may stand ends it too.
    Interpreta("\x1b*p0XAB\nC", 0, &tomados);
    EXPECT_EQ(tomados, 7u);
}

TEST(Pcl, PlotLeftOpenEndsAtTheDescriptionAndKeepsItsLines) {
    size_t tomados = 0;
    const std::string s = "\x1b%1BIN;SP1;PD300,0,300,300<pdf>";
    const auto e = Interpreta(s, 0, &tomados);
    EXPECT_EQ(tomados, s.find('<'));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(std::get<Caminho>(e[0]).segmentos.size(), 3u);
}

TEST(Pcl, MalformedAndTruncatedSequencesNeverStopTheRun) {
    for (const std::string &s : {std::string("\x1b"), std::string("\x1b*"), std::string("\x1b*p12"),
                                 std::string("\x1b*p1.2.3.4X"), std::string("\x1b*p\x01X"),
                                 std::string("\x1b%1BSC0,0,0,0;AA1;PW;XX;LBabc"),
                                 std::string("\x1b(s99999999999999999999999999999999999V"),
                                 std::string("\x1b*b-5W"), std::string("\x1b(s99999999999B"),
                                 std::string("\x1b%1BIN;SP99999999999;PD1,1;\x1b%1A")}) {
        SCOPED_TRACE(s);
        size_t tomados = 0;
        Interpreta(s + "<", 0, &tomados);
        EXPECT_LE(tomados, s.size() + 1);
    }
}

}  // namespace
