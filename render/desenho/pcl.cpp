/*
 * Turns a stream of PCL sequences and HP-GL/2 plots into texts and stroked paths, reading it as a
 * state machine. InterpretaPcl walks the states and hands a complete sequence to Sequencia and a
 * complete plot command to ComandoHpgl. What is unfinished (state, cursor, font, waiting text,
 * open path) is kept in the Pcl between calls, so a sequence may be split over two of them.
 * Waiting texts and paths take their font or pen width only when emitted, so they are emitted
 * before those change. TerminaPcl closes what is still open when the sequences end.
 */
#include "render/desenho/pcl.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "page/pagina.h"
#include "render/desenho/avisos.h"

namespace {

using Estado = Pcl::Estado;

constexpr char kEsc = 0x1b;
// The converter places the horizontal cursor relative to its left margin.
constexpr double kMargemEsquerda = kMargemEsquerdaDots;
// Cursor, anchor and frame arithmetic stays in dots; this factor is applied only when an element
// is built.
constexpr double kPontosPorDot = kPontosPorPolegada / kDotsPorPolegada;
// HP-GL/2 plotter units without scaling: 1016 to the inch.
constexpr double kDotsPorUnidadePlotter = kDotsPorPolegada / 1016.0;
// Values longer than this are no number any printer takes.
constexpr size_t kValorMaximo = 32;
constexpr size_t kParametrosMaximo = 1024;
// Thinnest pen, in points: a width of 0 asks for the thinnest line.
constexpr double kCanetaMinima = 0.1;
constexpr double kPi = 3.14159265358979323846;

// As the first byte after the escape character, a byte in this range names the group; after a
// value it ends one part of a combined sequence, and another part follows.
bool EhMinuscula(unsigned char c) {
    return c >= 0x60 && c <= 0x7e;
}
// A byte in this range ends the whole sequence.
bool EhMaiuscula(unsigned char c) {
    return c >= 0x40 && c <= 0x5e;
}
bool EhCaracterValor(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}
bool EhLetra(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// Bytes outside a-z come back unchanged, so the other bytes EhMinuscula accepts, such as '{',
// reach Sequencia as they are and match no known parameter.
char Maiuscula(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Returns false for text that is not wholly one finite number, such as "-" or "1.2.3"; callers
// then drop the whole sequence or command. The plus sign is taken off first because from_chars
// does not accept one.
bool LeNumero(std::string_view texto, double &v) {
    if (!texto.empty() && texto[0] == '+') texto.remove_prefix(1);
    if (texto.empty()) {
        v = 0;  // a missing value is 0, as printers take it
        return true;
    }
    // Whole numbers of a few digits, which are most of what the converter
    // writes, without the general conversion (any double holds them exactly).
    const bool negativo = texto[0] == '-';
    const std::string_view digitos = texto.substr(negativo ? 1 : 0);
    // Fifteen digits stay below 2^53, about 9.007e15, the point up to which a double holds every
    // whole number. Longer ones, and those with a decimal point, go on to from_chars.
    if (!digitos.empty() && digitos.size() <= 15 &&
        std::all_of(digitos.begin(), digitos.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        long long n = 0;
        for (char c : digitos)
            n = n * 10 + (c - '0');
        v = negativo ? -static_cast<double>(n) : static_cast<double>(n);
        return true;
    }
    auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), v);
    return erro == std::errc() && fim == texto.data() + texto.size() && std::isfinite(v);
}

// "ESC*p#X": how a kind of sequence is named in warnings.
std::string NomeSequencia(char escape, char grupo, char parametro) {
    std::string s = "ESC";
    s += escape;
    if (grupo) s += grupo;
    s += '#';
    s += parametro;
    return s;
}

// The typeface, where it is one of the known numbers, decides between fixed and proportional;
// otherwise the spacing does. Weight above 0 is bold.
Fonte FonteAtual(const Pcl &p) {
    Fonte f;
    bool fixa = p.espacamento == 0;
    if (p.tipo == 4099 || p.tipo == 3)
        fixa = true;
    else if (p.tipo == 16602 || p.tipo == 4148 || p.tipo == 4101)
        fixa = false;
    f.face = fixa ? Face::Mono : Face::Sans;
    // A fixed font is sized by pitch: 120 / passo is the size at which a character 0.6 em wide
    // fills 1/passo inch. At 10 characters per inch that is 12 points, and 0.6 * 12 = 7.2 points
    // is a tenth of an inch. Sequencia stores only a pitch above 0, since this divides by it.
    f.tamanho = fixa ? 120.0 / p.passo : p.altura;
    f.negrito = p.peso > 0;
    // Only the lowest two bits of the style count as slant: 1 and 5 are italic, 0 and 4 upright.
    // Sequencia keeps the style from going negative.
    f.italico = p.estilo % 4 != 0;
    return f;
}

// Position comes from tx and ty, noted at the text's first byte, but the font is the one current
// now. A sequence that changes the font must therefore call this first.
void EmiteTexto(Pcl &p, std::vector<Elemento> &saida) {
    if (p.texto.empty()) return;
    Texto t;
    t.x = p.tx * kPontosPorDot;
    t.y = p.ty * kPontosPorDot;
    t.segue = p.tsegue;
    t.desvio = p.tavanco * kPontosPorDot;
    t.fonte = FonteAtual(p);
    t.texto = std::move(p.texto);
    // A moved-from string has no guaranteed content, and an empty p.texto is what tells
    // InterpretaPcl that a new text begins.
    p.texto.clear();
    saida.emplace_back(std::move(t));
}

// The pen width is read here, not when the segments are added, so commands that change it call
// this before storing the new one.
void EmiteCaminho(Pcl &p, std::vector<Elemento> &saida) {
    // Segmenta opens each path with a move, so a single segment would draw nothing.
    if (p.caminho.segmentos.size() >= 2) {
        // Millimetres to points: 0.35 mm gives 0.35 * 72 / 25.4, about 0.99 points. A width of 0
        // is raised to the minimum.
        p.caminho.largura = std::max(p.espessura_mm * 72.0 / 25.4, kCanetaMinima);
        saida.emplace_back(std::move(p.caminho));
    }
    p.caminho = Caminho{};
}

// User units of the plot to dots on the side. The frame's lower-left corner
// is P1 and its upper-right corner P2; scaling maps (sx1, sy1) to P1 and
// (sx2, sy2) to P2.
void NaPagina(const Pcl &p, double ux, double uy, double &x, double &y) {
    // Frame sizes are in 1/720 inch, so a frame of 720 is one inch of dots.
    const double largura = p.quadro_l * kDotsPorPolegada / 720.0;
    const double altura = p.quadro_a * kDotsPorPolegada / 720.0;
    // The anchor is the frame's upper-left corner. P1 lies a frame height below it, and y is
    // subtracted from there because plots grow upwards while the side grows downwards.
    const double p1x = p.ancora_x, p1y = p.ancora_y + altura;
    if (p.escala) {
        // A frame of no width or height scales its empty range to a line.
        x = p.sx2 == p.sx1 ? p1x : p1x + (ux - p.sx1) / (p.sx2 - p.sx1) * largura;
        // With sy1 = 0, sy2 = 100 and a frame one inch high, uy = 25 lands a quarter of an inch
        // above P1.
        y = p.sy2 == p.sy1 ? p1y : p1y - (uy - p.sy1) / (p.sy2 - p.sy1) * altura;
    } else {
        x = p1x + ux * kDotsPorUnidadePlotter;
        y = p1y - uy * kDotsPorUnidadePlotter;
    }
}

// Adds one segment of n points, given in user units. Points are converted to the side at once, so
// a later change of scale or frame does not move what is already in the path.
void Segmenta(Pcl &p, char tipo, const double (&ux)[3], const double (&uy)[3], int n) {
    // A new path starts at the pen's present position, so callers update px and py only after this
    // has run.
    if (p.caminho.segmentos.empty()) {
        Segmento m{'m', {}, {}};
        NaPagina(p, p.px, p.py, m.x[0], m.y[0]);
        m.x[0] *= kPontosPorDot;
        m.y[0] *= kPontosPorDot;
        p.caminho.segmentos.push_back(m);
    }
    Segmento s{tipo, {}, {}};
    for (int i = 0; i < n; ++i) {
        NaPagina(p, ux[i], uy[i], s.x[i], s.y[i]);
        s.x[i] *= kPontosPorDot;
        s.y[i] *= kPontosPorDot;
    }
    p.caminho.segmentos.push_back(s);
}

// Pen 0 means no pen: moves still change the position but leave no stroke.
bool Desenha(const Pcl &p) {
    return p.caneta_abaixada && p.caneta != 0;
}

// A plot of one endless path is drawn as paths of this many segments, so
// that no path grows without bound.
constexpr size_t kSegmentosPorCaminho = 10000;

// Draws or just moves to (x, y), taken as a distance from the pen in relative mode. A move without
// drawing ends the open path, so the next stroke starts a new one.
void MoveCaneta(Pcl &p, double x, double y, std::vector<Elemento> &saida) {
    // Cutting here leaves no gap: the pen has not moved yet, and Segmenta opens the next path at
    // the same point.
    if (p.caminho.segmentos.size() >= kSegmentosPorCaminho) EmiteCaminho(p, saida);
    if (p.relativo) {
        x += p.px;
        y += p.py;
    }
    if (Desenha(p)) {
        const double ux[3] = {x, 0, 0}, uy[3] = {y, 0, 0};
        Segmenta(p, 'l', ux, uy, 1);
    } else {
        EmiteCaminho(p, saida);
    }
    p.px = x;
    p.py = y;
}

// An arc about (cx, cy) from the pen's position, `graus` counterclockwise in
// user units, as cubic curves of at most a quarter turn each.
void Arco(Pcl &p, double cx, double cy, double graus, std::vector<Elemento> &saida) {
    if (p.caminho.segmentos.size() >= kSegmentosPorCaminho) EmiteCaminho(p, saida);
    const double r = std::hypot(p.px - cx, p.py - cy);
    const double a0 = std::atan2(p.py - cy, p.px - cx);
    // The remainder keeps the sweep under ten turns whatever the input, so one arc adds at most 40
    // curves. Its sign is kept, and a negative angle turns clockwise.
    const double varredura = std::fmod(graus, 3600.0) * kPi / 180.0;
    const double xf = cx + r * std::cos(a0 + varredura);
    const double yf = cy + r * std::sin(a0 + varredura);
    // With the pen up the arc still carries the pen to its end point. At radius 0 there is no arc
    // and the pen stays where it is.
    if (!Desenha(p) || r == 0) {
        EmiteCaminho(p, saida);
        if (r != 0) {
            p.px = xf;
            p.py = yf;
        }
        return;
    }
    // An angle of 100 degrees gives two curves of 50 each, and 90 or less gives one. The minimum
    // of 1 avoids dividing by zero when the angle is 0.
    const int partes = std::max(1, static_cast<int>(std::ceil(std::abs(varredura) / (kPi / 2))));
    const double d = varredura / partes;
    // The usual length of the control arms, as a fraction of the radius, for a cubic that follows
    // an arc of angle d; about 0.552 for a quarter turn.
    const double k = 4.0 / 3.0 * std::tan(d / 4);
    for (int i = 0; i < partes; ++i) {
        const double a = a0 + d * i, b = a + d;
        // The first control point lies along the tangent at a, the second back along the tangent
        // at b, which makes consecutive curves join smoothly.
        const double ux[3] = {cx + r * (std::cos(a) - k * std::sin(a)),
                              cx + r * (std::cos(b) + k * std::sin(b)), cx + r * std::cos(b)};
        const double uy[3] = {cy + r * (std::sin(a) + k * std::cos(a)),
                              cy + r * (std::sin(b) - k * std::cos(b)), cy + r * std::sin(b)};
        Segmenta(p, 'c', ux, uy, 3);
    }
    p.px = cx + r * std::cos(a0 + varredura);
    p.py = cy + r * std::sin(a0 + varredura);
}

// Sets the plot defaults without touching the frame, the anchor or the open path; the caller must
// emit the path first, as its width is about to change.
void IniciaHpgl(Pcl &p) {
    p.escala = false;
    p.px = p.py = 0;
    p.caneta_abaixada = false;
    p.relativo = false;
    p.caneta = 1;
    p.espessura_mm = 0.35;
    p.terminador = 3;
}

// Runs the command whose two letters and parameter text have been gathered. All parameters are
// read before anything is changed, so one malformed number drops the command whole.
void ComandoHpgl(Pcl &p, std::vector<Elemento> &saida) {
    const std::string m{Maiuscula(p.mnemonico[0]), Maiuscula(p.mnemonico[1])};
    std::vector<double> v;
    {
        std::string_view s = p.parametros;
        size_t i = 0;
        while (i < s.size()) {
            while (i < s.size() && (s[i] == ',' || s[i] == ' ' || (s[i] >= 9 && s[i] <= 13)))
                ++i;
            size_t j = i;
            while (j < s.size() && !(s[j] == ',' || s[j] == ' ' || (s[j] >= 9 && s[j] <= 13)))
                ++j;
            if (j > i) {
                double n;
                if (!LeNumero(s.substr(i, j - i), n)) {
                    AvisoContado("comando HP-GL/2 " + m + " com parametro malformado ignorado");
                    return;
                }
                v.push_back(n);
            }
            i = j;
        }
    }
    p.parametros.clear();
    p.parametros_cortados = false;

    // Coordinates after any of these four are moves. "PD100,0,100,50" lowers the pen and draws two
    // lines, and "PU100,0" moves without drawing. PA and PR leave the pen up or down as it was.
    if (m == "PU" || m == "PD" || m == "PA" || m == "PR") {
        if (m == "PU") {
            p.caneta_abaixada = false;
            EmiteCaminho(p, saida);
        } else if (m == "PD") {
            p.caneta_abaixada = true;
        } else {
            p.relativo = m == "PR";
        }
        // A last value without its pair is ignored.
        for (size_t i = 0; i + 1 < v.size(); i += 2)
            MoveCaneta(p, v[i], v[i + 1], saida);
    } else if (m == "AA" || m == "AR") {
        if (v.size() < 3) {
            AvisoContado("comando HP-GL/2 " + m + " sem parametros ignorado");
            return;
        }
        // AR gives the centre as a distance from the pen, AA in user coordinates. The third value
        // is the angle, and values after it are not used.
        const double cx = m == "AR" ? p.px + v[0] : v[0];
        const double cy = m == "AR" ? p.py + v[1] : v[1];
        Arco(p, cx, cy, v[2], saida);
    } else if (m == "IN") {
        EmiteCaminho(p, saida);
        IniciaHpgl(p);
    } else if (m == "SP") {
        // The strokes made so far belong to the old pen, so their path is closed here.
        EmiteCaminho(p, saida);
        // Only 0 (no pen) and the rest matter; a huge number must still fit an int.
        p.caneta = v.empty() ? 0 : static_cast<int>(std::clamp(v[0], -1.0, 1e6));
    } else if (m == "PW") {
        // The open path still has to be emitted with the old width; only then may the new one be
        // stored.
        EmiteCaminho(p, saida);
        p.espessura_mm = v.empty() ? 0.35 : std::clamp(v[0], 0.0, 1000.0);
    } else if (m == "SC") {
        if (v.empty()) {
            // SC without values goes back to plotter units.
            p.escala = false;
        } else if (v.size() >= 4 && (v[0] != v[1] || p.quadro_l == 0) &&
                   (v[2] != v[3] || p.quadro_a == 0) && (v[0] != v[1] || v[2] != v[3])) {
            // An empty range is taken only where the frame is empty too (a
            // rounded frame of zero height: a line of its width).
            p.escala = true;
            // The order is both x limits, then both y limits: "SC0,100,0,50" puts (0, 0) on P1 and
            // (100, 50) on P2.
            p.sx1 = v[0];
            p.sx2 = v[1];
            p.sy1 = v[2];
            p.sy2 = v[3];
        } else {
            AvisoContado("escala HP-GL/2 SC invalida ignorada");
        }
    } else {
        AvisoContado("comando HP-GL/2 ignorado: " + m);
    }
}

// Leaves p.estado to the caller, which knows whether it is inside a sequence or at its end.
void SaiDoHpgl(Pcl &p, std::vector<Elemento> &saida) {
    EmiteCaminho(p, saida);
    p.hpgl = false;
}

// A complete sequence (or one part of a combined one). Returns the number of
// data bytes that follow it.
long long Sequencia(Pcl &p, char parametro, std::vector<Elemento> &saida) {
    const char e = p.escape, g = p.grupo;
    double v = 0;
    // The sign has to be looked at in the text, because "+30" and "30" give the same number but
    // mean different moves.
    const bool relativo = !p.valor.empty() && p.valor[0] == '+';
    if (!LeNumero(p.valor, v)) {
        AvisoContado("sequencia de impressora com valor malformado ignorada: " +
                     NomeSequencia(e, g, parametro));
        return 0;
    }
    // Data follow the value-counted sequences (raster rows, fonts, patterns,
    // transparent data): their bytes are skipped whatever they hold.
    if (parametro == 'W' || (e == '&' && g == 'p' && parametro == 'X')) {
        // The name is kept so that the message can say whose data ran over, should they reach the
        // next document.
        p.nome_dados = NomeSequencia(e, g, parametro);
        AvisoContado("sequencia de impressora ignorada: " + p.nome_dados);
        // The bound keeps the conversion within a long long. Returning before EmiteTexto leaves
        // waiting text alone, since skipped data change neither cursor nor font.
        return v > 0 ? static_cast<long long>(std::min(v, 1e15)) : 0;
    }
    // Text already waiting was placed under the old cursor and font.
    EmiteTexto(p, saida);
    if (e == '*' && g == 'p' && (parametro == 'X' || parametro == 'Y')) {
        // A signed value is an absolute position in the converter's own
        // arithmetic (a text left of the margin gives a negative one); only
        // an explicit plus sign moves relative to the cursor. Printed text
        // left the cursor at its end, which only the drawing knows (it
        // depends on the font's widths): a move relative to it is kept as
        // a distance from that end.
        if (parametro == 'X' && relativo && p.segue) {
            // Moves add up until the next text takes them: "+30X" then "+20X" after a text start
            // the next one 50 dots past its end.
            p.avanco += v;
        } else if (parametro == 'X') {
            // "120X" goes to 120 dots right of the margin, whatever came before. The cursor is
            // then known again, so the next text no longer follows the last one.
            p.cx = relativo ? p.cx + v : kMargemEsquerda + v;
            p.segue = false;
            p.avanco = 0;
        } else {
            // A vertical move leaves p.segue as it is: a text after it still starts where the last
            // one ended, on another baseline.
            p.cy = relativo ? p.cy + v : v;
        }
    } else if (e == '*' && g == 'c' && parametro == 'X') {
        p.quadro_l = std::max(v, 0.0);
    } else if (e == '*' && g == 'c' && parametro == 'Y') {
        p.quadro_a = std::max(v, 0.0);
    } else if (e == '*' && g == 'c' && parametro == 'T') {
        // Fixes the frame's corner at the cursor as it stands now; later cursor moves do not shift
        // the plot.
        p.ancora_x = p.cx;
        p.ancora_y = p.cy;
    } else if (e == '%' && g == 0 && parametro == 'B') {
        p.hpgl = true;
    } else if (e == '%' && g == 0 && parametro == 'A') {
        // Outside a plot this sequence does nothing. A value other than 1 leaves the cursor where
        // it was before the plot.
        if (p.hpgl) {
            SaiDoHpgl(p, saida);
            if (v == 1) {  // the cursor goes to the pen's position
                NaPagina(p, p.px, p.py, p.cx, p.cy);
                p.segue = false;
            }
        }
    } else if (e == '(' && g == 's' && parametro == 'B') {
        // Converting a double that does not fit an int is undefined, so the value is clamped first
        // here and in the next two cases.
        p.peso = static_cast<int>(std::clamp(v, -1e6, 1e6));
    } else if (e == '(' && g == 's' && parametro == 'S') {
        p.estilo = static_cast<int>(std::clamp(v, 0.0, 1e6));
    } else if (e == '(' && g == 's' && parametro == 'T') {
        p.tipo = static_cast<int>(std::clamp(v, 0.0, 1e6));
        if (p.tipo != 4099 && p.tipo != 3 && p.tipo != 16602 && p.tipo != 4148 && p.tipo != 4101)
            AvisoContado("fonte de impressora desconhecida, desenhada com a do espacamento");
    } else if (e == '(' && g == 's' && parametro == 'P') {
        p.espacamento = v == 0 ? 0 : 1;
    } else if (e == '(' && g == 's' && parametro == 'H') {
        // A pitch out of range leaves the previous one in force.
        if (v > 0 && v <= 1000) p.passo = v;
    } else if (e == '(' && g == 's' && parametro == 'V') {
        if (v > 0 && v <= 1000) p.altura = v;
    } else {
        AvisoContado("sequencia de impressora ignorada: " + NomeSequencia(e, g, parametro));
    }
    return 0;
}

// Drops the sequence but not the byte that broke it: callers do not advance, so the byte is read
// again as text or as plot input.
void Malformada(Pcl &p) {
    AvisoContado("sequencia de impressora malformada ignorada");
    p.estado = p.hpgl ? Estado::Hpgl : Estado::Texto;
}

// The mode is kept in p.hpgl because p.estado moves through the sequence states and cannot say
// where to return.
Estado Modo(const Pcl &p) {
    return p.hpgl ? Estado::Hpgl : Estado::Texto;
}

// Whether `c` completes a "<?xml" in skipped bytes.
bool Declaracao(Pcl &p, char c) {
    // The count of matched bytes is in p, so a declaration split between two calls is still found.
    // Whoever starts skipping bytes must first set it to 0.
    constexpr std::string_view kDeclaracao = "<?xml";
    if (c == kDeclaracao[p.casado_decl]) {
        if (++p.casado_decl < kDeclaracao.size()) return false;
        p.casado_decl = 0;
        return true;
    }
    // '<' occurs only at the start of the pattern, so after a mismatch the one possible partial
    // match is that single byte: "<<?xml" is still found.
    p.casado_decl = c == '<' ? 1 : 0;
    return false;
}

// Skipped bytes ran into the next document.
size_t Invade(Pcl &p, std::string texto, size_t tomados) {
    // The count returned includes the declaration just matched, whose first bytes may have been
    // taken in an earlier call, so the caller cannot expect to see "<?xml" again.
    p.invasao = std::move(texto);
    p.dados = 0;
    p.estado = Estado::Texto;
    return tomados;
}

}  // namespace

// Returns how many bytes were taken. Fewer than given means it stopped at a '<' or, in text, at a
// line end, both left for the caller, or that skipped bytes ran into a new document (p.invasao is
// then set).
size_t InterpretaPcl(Pcl &p, std::string_view bytes, std::vector<Elemento> &saida) {
    size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        const auto u = static_cast<unsigned char>(c);
        switch (p.estado) {
            case Estado::Texto:
                if (c == kEsc) {
                    p.estado = Estado::Esc;
                } else if (c == '<' || c == '\n') {
                    return i;
                } else if (u >= 0x20 && u != 0x7f) {
                    // Only a text's first byte fixes its position. A text may continue over
                    // several calls, and p.avanco is spent by the text that takes it.
                    if (p.texto.empty()) {
                        p.tx = p.cx;
                        p.ty = p.cy;
                        p.tsegue = p.segue;
                        p.tavanco = p.avanco;
                        p.avanco = 0;
                    }
                    // The text's bytes up to what ends or interrupts it, at once.
                    size_t fim = i + 1;
                    while (fim < bytes.size() && bytes[fim] != '<' &&
                           static_cast<unsigned char>(bytes[fim]) >= 0x20 && bytes[fim] != 0x7f)
                        ++fim;
                    // A waiting text keeps 4096 bytes at most: with 4000 held, a run of 200 adds
                    // 96. The rest is still consumed below, so it is not read again.
                    if (p.texto.size() < 4096)
                        p.texto.append(bytes.substr(i, std::min(fim - i, 4096 - p.texto.size())));
                    // From here the cursor stands at the end of this text, a place only the
                    // drawing can work out.
                    p.segue = true;
                    i = fim;
                    break;
                }
                // Other control bytes are dropped, and the text on both sides of them joins.
                ++i;
                break;
            case Estado::Esc:
                if (u >= 0x21 && u <= 0x2f) {
                    p.escape = c;
                    p.grupo = 0;
                    p.valor.clear();
                    p.estado = Estado::Parametrizado;
                    ++i;
                } else if (u >= 0x30 && u <= 0x7e) {
                    EmiteTexto(p, saida);
                    if (c == 'E') {
                        // The open path must be emitted before the reset, which would discard it.
                        SaiDoHpgl(p, saida);
                        ReiniciaPcl(p);
                    } else {
                        AvisoContado(std::string("sequencia de impressora ignorada: ESC") + c);
                    }
                    p.estado = Modo(p);
                    ++i;
                } else {
                    Malformada(p);  // the byte is taken again in the mode
                }
                break;
            case Estado::Parametrizado:
                if (EhMinuscula(u)) {
                    p.grupo = c;
                    p.estado = Estado::Valor;
                    ++i;
                } else if (EhCaracterValor(c) || EhMaiuscula(u)) {
                    // The byte is not consumed: it is the first of the value, or already the final
                    // letter, as in "ESC%0B", which has no group.
                    p.estado = Estado::Valor;
                } else {
                    Malformada(p);
                }
                break;
            case Estado::Valor:
                if (EhCaracterValor(c)) {
                    if (p.valor.size() < kValorMaximo) p.valor += c;
                    ++i;
                } else if (EhMinuscula(u) || EhMaiuscula(u)) {
                    // In "ESC*p100x200Y" the 'x' runs X with 100 and stays in Valor, with escape
                    // and group kept, and 'Y' then runs with 200 and ends the sequence.
                    const bool combinado = EhMinuscula(u);
                    const long long dados = Sequencia(p, Maiuscula(c), saida);
                    p.valor.clear();
                    ++i;
                    if (dados > 0) {
                        p.dados = dados;
                        p.casado_decl = 0;
                        // Remembered because the data come between this part and the next: only
                        // after them is it known where to continue.
                        p.dados_combinado = combinado;
                        p.estado = Estado::Dados;
                    } else {
                        p.estado = combinado ? Estado::Valor : Modo(p);
                    }
                } else {
                    Malformada(p);
                }
                break;
            case Estado::Dados: {
                // Takes what this call has and leaves the rest counted: with 10 due and 4 at hand,
                // 6 remain for the next call.
                const size_t n = static_cast<size_t>(
                    std::min<long long>(p.dados, static_cast<long long>(bytes.size() - i)));
                for (size_t k = i; k < i + n; ++k)
                    if (Declaracao(p, bytes[k]))
                        return Invade(p,
                                      "dados da sequencia de impressora " + p.nome_dados +
                                          " entram no documento seguinte",
                                      k + 1);
                i += n;
                p.dados -= static_cast<long long>(n);
                if (p.dados == 0) p.estado = p.dados_combinado ? Estado::Valor : Modo(p);
                break;
            }
            case Estado::Hpgl:
                if (c == kEsc) {
                    p.estado = Estado::Esc;
                    ++i;
                } else if (EhLetra(c)) {
                    p.mnemonico[0] = c;
                    p.estado = Estado::Hpgl2;
                    ++i;
                } else if (c == '<') {
                    // The page description resumed inside a plot that was
                    // never closed.
                    AvisoContado("modo HP-GL/2 nao encerrado antes da descricao da pagina");
                    // The '<' is not consumed, so the caller finds the tag whole.
                    SaiDoHpgl(p, saida);
                    p.estado = Estado::Texto;
                    return i;
                } else {
                    ++i;  // separators and stray bytes between commands
                }
                break;
            case Estado::Hpgl2:
                if (EhLetra(c)) {
                    p.mnemonico[1] = c;
                    p.parametros.clear();
                    p.parametros_cortados = false;
                    const char a = Maiuscula(p.mnemonico[0]), b = Maiuscula(c);
                    if (a == 'L' && b == 'B') {
                        AvisoContado("rotulo HP-GL/2 LB nao desenhado");
                        p.estado = Estado::HpglRotulo;
                        p.casado_decl = 0;
                    } else if (a == 'D' && b == 'T') {
                        p.estado = Estado::HpglTerminador;
                    } else {
                        p.estado = Estado::HpglParametros;
                    }
                    ++i;
                } else {
                    AvisoContado("comando HP-GL/2 malformado ignorado");
                    // The byte is read again between commands, where an ESC or a '<' has its own
                    // meaning.
                    p.estado = Estado::Hpgl;
                }
                break;
            case Estado::HpglParametros:
                // A semicolon belongs to the command and is consumed. A letter, ESC or '<' also
                // ends it but starts something else and is left: "PU10,20PD30,40" is two commands.
                if (c == ';') {
                    ComandoHpgl(p, saida);
                    p.estado = Estado::Hpgl;
                    ++i;
                } else if (EhLetra(c) || c == kEsc || c == '<') {
                    ComandoHpgl(p, saida);
                    p.estado = Estado::Hpgl;
                } else if (EhCaracterValor(c) || c == ',' || c == ' ' || (c >= 9 && c <= 13)) {
                    if (p.parametros.size() < kParametrosMaximo) {
                        p.parametros += c;
                    } else if (!p.parametros_cortados) {
                        // The rest is dropped, and with it the number the
                        // bound cut through.
                        p.parametros_cortados = true;
                        const size_t corte = p.parametros.find_last_of(", \t\n\v\f\r");
                        p.parametros.resize(corte == std::string::npos ? 0 : corte);
                        AvisoContado("parametros HP-GL/2 alem de " +
                                     std::to_string(kParametrosMaximo) + " bytes ignorados");
                    }
                    ++i;
                } else {
                    // A byte no parameter holds ends the command.
                    ComandoHpgl(p, saida);
                    p.estado = Estado::Hpgl;
                    ++i;
                }
                break;
            case Estado::HpglRotulo:
                if (c == p.terminador || c == kEsc) {
                    p.estado = Estado::Hpgl;
                    // An ESC ends the label too, but stays to open its own sequence.
                    if (c != kEsc) ++i;
                } else if (Declaracao(p, c)) {
                    return Invade(p, "rotulo HP-GL/2 LB sem fim entra no documento seguinte",
                                  i + 1);
                } else {
                    ++i;
                }
                break;
            case Estado::HpglTerminador:
                if (c == kEsc) {
                    p.estado = Estado::Hpgl;
                } else {
                    // "DT|" makes '|' end later labels, and "DT;" brings back byte 3, the value IN
                    // also sets.
                    p.terminador = c == ';' ? 3 : c;
                    p.estado = c == ';' ? Estado::Hpgl : Estado::HpglParametros;
                    p.mnemonico[0] = 'D';
                    p.mnemonico[1] = 'T';
                    ++i;
                }
                break;
        }
    }
    return i;
}

// Called when no more sequences come. Emits what is waiting and drops half-read input, while the
// cursor, the font and the plot settings stay in p.
void TerminaPcl(Pcl &p, std::vector<Elemento> &saida) {
    EmiteTexto(p, saida);
    // A last command needs no semicolon: "PD100,0" at the end still draws. It must run before the
    // plot is left, which emits the path it adds to.
    if (p.estado == Estado::HpglParametros) ComandoHpgl(p, saida);
    if (p.hpgl) {
        AvisoContado("modo HP-GL/2 nao encerrado antes da descricao da pagina");
        SaiDoHpgl(p, saida);
    } else if (p.estado != Estado::Texto) {
        AvisoContado("sequencia de impressora incompleta ignorada");
    }
    EmiteCaminho(p, saida);
    p.estado = Estado::Texto;
    p.dados = 0;
    p.valor.clear();
    p.parametros.clear();
}

// Waiting text and an open path are lost with the rest, so a caller that wants them drawn emits
// them first.
void ReiniciaPcl(Pcl &p) {
    p = Pcl{};
}
