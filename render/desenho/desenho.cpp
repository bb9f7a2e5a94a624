#include "render/desenho/desenho.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "base/lugar.h"
#include "page/codbar.h"
#include "page/pagina.h"
#include "render/desenho/avisos.h"

namespace {

// The thinnest line, in points, for a width of 0.
constexpr double kLinhaMinima = 0.25;
constexpr double kCinzaMoldura = 0.6;

// The side, named as every message of both programs names a page.
std::string Onde(const Lado &l) {
    std::string s(1, '(');
    s += NomeDoLugar({l.documento, l.pagina, l.tem_chave ? &l.chave : nullptr});
    s += ')';
    return s;
}

void Preto(cairo_t *cr) {
    cairo_set_source_rgb(cr, 0, 0, 0);
}

// A text's start, for a warning: its first characters.
std::string Inicio(const std::string &texto) {
    constexpr size_t kMostrados = 30;
    return texto.size() <= kMostrados ? texto : texto.substr(0, kMostrados) + "...";
}

// What of a text does not reach the page: the part past the paper's right
// edge, which a printer would cut, and characters the font has no glyph for
// (drawn as nothing). `fim` is where its last character that is not a blank
// ends.
void AvisaTexto(const Texto &t, const Lado &lado, const FonteEscalada &f, double fim) {
    // A hundredth of an inch: what the document's numbers can say.
    constexpr double kFolga = kPontosPorPolegada / 100;
    if (fim > lado.largura + kFolga) {
        char medidas[96];
        std::snprintf(medidas, sizeof medidas, ": vai a %.2f pol, o papel tem %.2f pol",
                      fim / kPontosPorPolegada, lado.largura / kPontosPorPolegada);
        Aviso("borda", "texto [" + Inicio(t.texto) + "] " + Onde(lado) +
                           " passa da borda direita do papel" + medidas);
    }
    size_t sem_glifo = 0;
    unsigned char primeiro = 0;
    for (unsigned char c : t.texto)
        if (f.glifo[c] == 0 && sem_glifo++ == 0) primeiro = c;
    if (sem_glifo > 0) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", primeiro);
        Aviso("glifo",
              "texto [" + Inicio(t.texto) + "] " + Onde(lado) + ": " + std::to_string(sem_glifo) +
                  (sem_glifo == 1 ? " caractere sem desenho na fonte (o byte "
                                  : " caracteres sem desenho na fonte (o primeiro, byte ") +
                  byte + ")");
    }
}

// Texts are gathered by font and drawn with one call per font: every mark
// of a side is black except grey fills and colour images, and black marks
// cover one another alike in any order, so only those two stop a gathering.
// Fewer, longer glyph runs are much cheaper for the PDF surface.
double JuntaTexto(const Texto &t, const Lado &lado, Alvo &a, double fim_anterior) {
    const FonteEscalada &f = a.fontes.De(t.fonte);
    double largura = 0;
    double visivel = 0;  // up to the last character that is not a blank
    for (unsigned char c : t.texto) {
        largura += f.avanco[c];
        if (c != ' ') visivel = largura;
    }
    double x = t.centrado ? (lado.largura - largura) / 2 : t.segue ? fim_anterior + t.desvio : t.x;
    // A font that failed to load ends the side with its error instead.
    if (a.avisa && a.fontes.Erro().empty()) AvisaTexto(t, lado, f, x + visivel);
    auto it = std::find_if(a.pendentes.begin(), a.pendentes.end(),
                           [&f](const auto &p) { return p.first == &f; });
    if (it == a.pendentes.end()) it = a.pendentes.insert(a.pendentes.end(), {&f, {}});
    auto &glifos = it->second;
    for (unsigned char c : t.texto) {
        glifos.push_back(cairo_glyph_t{f.glifo[c], x, t.y});
        x += f.avanco[c];
    }
    return x;
}

void DesenhaTextos(Alvo &a) {
    for (auto &[fonte, glifos] : a.pendentes) {
        if (glifos.empty()) continue;
        cairo_set_scaled_font(a.cr, fonte->fonte);
        cairo_show_glyphs(a.cr, glifos.data(), static_cast<int>(glifos.size()));
        glifos.clear();
    }
}

void DesenhaLinha(const Linha &l, Alvo &a) {
    cairo_set_line_width(a.cr, std::max(l.espessura, kLinhaMinima));
    cairo_move_to(a.cr, l.x1, l.y1);
    cairo_line_to(a.cr, l.x2, l.y2);
    cairo_stroke(a.cr);
}

void DesenhaRetangulo(const Retangulo &r, Alvo &a) {
    const double x = std::min(r.x1, r.x2), y = std::min(r.y1, r.y2);
    const double w = std::abs(r.x2 - r.x1), h = std::abs(r.y2 - r.y1);
    cairo_rectangle(a.cr, x, y, w, h);
    if (r.cinza > 0) {
        DesenhaTextos(a);
        const double g = 1 - r.cinza / 100.0;
        cairo_set_source_rgb(a.cr, g, g, g);
        cairo_fill_preserve(a.cr);
        Preto(a.cr);
    }
    if (r.borda > 0) {
        cairo_set_line_width(a.cr, r.borda);
        cairo_stroke(a.cr);
    } else {
        cairo_new_path(a.cr);
    }
}

// A grey frame for what could not be drawn; hatched for a missing image.
// The frames of a side are gathered and drawn over it at its end as one
// path: each on its own would cost the PDF a colour change and break the
// gathering of texts.
//
// A frame costs lines with its size and a side may hold thousands: each is
// cut to the side first, and past the first few hatched ones on a side the
// rest are drawn as plain frames (one counted warning), so that neither the
// time nor the path grows with what a stream asks for.
constexpr size_t kMoldurasHachuradas = 64;

void Moldura(Alvo &a, const Lado &lado, double x, double y, double w, double h, bool hachurada) {
    const double x0 = std::max(x, 0.0), y0 = std::max(y, 0.0);
    const double x1 = std::min(x + w, lado.largura), y1 = std::min(y + h, lado.altura);
    if (x1 <= x0 || y1 <= y0) return;
    if (hachurada) {
        if (a.hachuradas >= kMoldurasHachuradas) {
            hachurada = false;
            if (a.hachuradas++ == kMoldurasHachuradas && a.avisa)
                AvisoContado("molduras de imagens alem de " + std::to_string(kMoldurasHachuradas) +
                             " numa pagina desenhadas sem hachuras");
        } else {
            ++a.hachuradas;
        }
    }
    a.molduras.push_back({x0, y0, x1 - x0, y1 - y0, hachurada ? 1.0 : 0.0});
}

void DesenhaMolduras(Alvo &a) {
    if (a.molduras.empty()) return;
    DesenhaTextos(a);
    for (const auto &[x, y, w, h, hachurada] : a.molduras) {
        cairo_rectangle(a.cr, x, y, w, h);
        if (hachurada == 0) continue;
        // Lines x + y = c rising to the right, every `passo` along the base,
        // cut to the frame by hand (a clip would cost a graphics state).
        constexpr double passo = 9;
        for (double c = passo; c < w + h; c += passo) {
            const double x0 = std::max(0.0, c - h), x1 = std::min(w, c);
            cairo_move_to(a.cr, x + x0, y + h - (c - x0));
            cairo_line_to(a.cr, x + x1, y + h - (c - x1));
        }
    }
    cairo_set_source_rgb(a.cr, kCinzaMoldura, kCinzaMoldura, kCinzaMoldura);
    cairo_set_line_width(a.cr, 0.5);
    cairo_stroke(a.cr);
    Preto(a.cr);
    a.molduras.clear();
    a.hachuradas = 0;
}

void DesenhaImagem(const Imagem &im, const Lado &lado, Alvo &a) {
    if (im.largura <= 0 || im.altura <= 0) {
        if (a.avisa)
            Aviso("imagem",
                  "imagem [" + im.arquivo + "] sem tamanho " + Onde(lado) + " nao desenhada");
        return;
    }
    const ImagemCarregada &c = a.imagens.Carrega(im.arquivo);
    if (c.superficie == nullptr) {
        if (a.avisa) Aviso("imagem", "imagem [" + im.arquivo + "] " + Onde(lado) + ": " + c.erro);
        Moldura(a, lado, im.x, im.y, im.largura, im.altura, true);
        return;
    }
    // The image's pattern is placed by its matrix (user space to pixels),
    // which spares a save and restore of the whole state.
    const double sx = c.largura / im.largura, sy = c.altura / im.altura;
    cairo_matrix_t matriz;
    cairo_matrix_init(&matriz, sx, 0, 0, sy, -im.x * sx, -im.y * sy);
    cairo_pattern_set_matrix(c.padrao, &matriz);
    if (c.mascara) {
        cairo_mask(a.cr, c.padrao);
    } else {
        DesenhaTextos(a);
        // An enlarged image gets hard pixel edges, as the PDF readers draw
        // it (poppler, mupdf, ghostscript, pdf.js): smoothing would fade each
        // edge over half a source pixel. On a raster a reduced one is
        // smoothed; the PDF asks for no /Interpolate, as it never did with
        // those readers' effect.
        bool ampliada = true;
        if (a.pixels) {
            double w = im.largura, h = im.altura;
            cairo_user_to_device_distance(a.cr, &w, &h);
            ampliada = std::abs(w) > c.largura || std::abs(h) > c.altura;
        }
        cairo_pattern_set_filter(c.padrao, ampliada ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
        cairo_set_source(a.cr, c.padrao);
        cairo_rectangle(a.cr, im.x, im.y, im.largura, im.altura);
        cairo_fill(a.cr);
        Preto(a.cr);
    }
}

// Modules an unencodable symbol would take, for the size of its frame.
double ModulosEstimados(Simbologia s, size_t n) {
    if (s == Simbologia::I25) return 9.0 * (n + n % 2) + 9;
    if (s == Simbologia::Code39) return 14.0 * (n + 2);
    if (s == Simbologia::Code128) return 11.0 * n + 35;
    return 11.0 * ((n + 1) / 2) + 35;
}

// How far each edge of a bar moves inward: points, and at most this share
// of the module. Readers that paint every pixel a fill touches
// (ghostscript) would otherwise widen a bar by a whole pixel wherever its
// edge falls on a pixel's border, as it does at 200 and 300 dpi for
// positions in hundredths of an inch.
constexpr double kReducaoBarra = 0.05;
constexpr double kReducaoBarraModulo = 0.07;
constexpr size_t kPartesGuardadas = 4096;
// The widest part, in modules (two characters of the widest kind are 28).
constexpr int kModulosParte = 40;

bool Barra(const unsigned char *padrao, int m) {
    return (padrao[m / 8] & (0x80 >> (m % 8))) != 0;
}

// The bars of modules [de, ate) as rectangles of the current path, module
// `de` at x0, each run of bar modules one rectangle.
void Barras(cairo_t *cr, const unsigned char *padrao, int de, int ate, double x0, double modulo,
            double y, double altura, double reducao) {
    for (int m = de; m < ate;) {
        if (!Barra(padrao, m)) {
            ++m;
            continue;
        }
        int fim = m + 1;
        while (fim < ate && Barra(padrao, fim))
            ++fim;
        cairo_rectangle(cr, x0 + (m - de) * modulo + reducao, y, (fim - m) * modulo - 2 * reducao,
                        altura);
        m = fim;
    }
}

// The bars of one part of a symbol, a module wide and 1 high each, as a
// vector drawing of its own, made once per distinct part: in the PDF it is
// one form that every symbol showing the part places, a few bytes a use.
cairo_pattern_t *Parte(Alvo &a, const unsigned char *padrao, int de, int ate, double modulo) {
    // The module, in ten-thousandths of an inch, keys the part too: the
    // bars' edges move inward by a share of it.
    const auto decimos =
        static_cast<uint64_t>(std::clamp(std::lround(modulo / 72 * 10000), 1L, (1L << 18) - 1));
    uint64_t chave = decimos << 46 | static_cast<uint64_t>(ate - de) << 40;
    for (int m = de; m < ate; ++m)
        if (Barra(padrao, m)) chave |= uint64_t{1} << (m - de);
    auto it = a.fatias.find(chave);
    if (it != a.fatias.end()) return it->second;
    if (a.fatias.size() >= kPartesGuardadas) LiberaFatias(a);
    const cairo_rectangle_t limites{0, 0, static_cast<double>(ate - de), 1};
    cairo_surface_t *s = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, &limites);
    cairo_t *cr = cairo_create(s);
    Barras(cr, padrao, de, ate, 0, 1, 0, 1, std::min(kReducaoBarra / modulo, kReducaoBarraModulo));
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_pattern_t *p = cairo_pattern_create_for_surface(s);
    cairo_surface_destroy(s);
    a.fatias.emplace(chave, p);
    return p;
}

// A barcode's content as a warning shows it: its control bytes, which no
// kind carries, as \xNN.
std::string Visivel(std::string_view conteudo) {
    std::string r;
    for (unsigned char c : conteudo) {
        if (Desenhavel(c)) {
            r += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            r += "\\x";
            r += kHex[c >> 4];
            r += kHex[c & 15];
        }
    }
    return r;
}

// A matrix symbol: its side is the object's, quiet zone included, and
// every run of dark modules of a row one rectangle of one path, filled once.
void DesenhaMatriz(const CodBar &b, Simbologia simbologia, const Lado &lado, Alvo &a) {
    Matriz m;
    if (!MatrizDe(simbologia, b.conteudo, m)) {
        if (a.avisa)
            Aviso("codbar", "codigo " + b.tipo + " [" + Visivel(b.conteudo) + "] " + Onde(lado) +
                                ": tipo desconhecido ou conteudo que ele nao comporta");
        Moldura(a, lado, b.x, b.y, b.lado, b.lado, false);
        return;
    }
    const int zona = ZonaDeSilencio(simbologia);
    const double modulo = b.lado / (m.lado + 2 * zona);
    const double x0 = b.x + zona * modulo, y0 = b.y + zona * modulo;
    // In a PDF the modules go in a form of their own, a module to the unit,
    // placed by its matrix: whole numbers of a digit or two in place of
    // the page's positions, which cost the PDF surface a formatted number
    // each and its compression the rest (about a third of the time and of
    // the bytes of a symbol drawn on the page itself).
    const bool forma = a.formas;
    cairo_surface_t *s = nullptr;
    cairo_t *cr = a.cr;
    double passo = modulo, ox = x0, oy = y0;
    if (forma) {
        const cairo_rectangle_t limites{0, 0, static_cast<double>(m.lado),
                                        static_cast<double>(m.lado)};
        s = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, &limites);
        cr = cairo_create(s);
        passo = 1, ox = 0, oy = 0;
    }
    // Runs of dark modules, each row's; a run that the row below repeats
    // exactly grows down into it, so a finder pattern's sides and the
    // timing columns are one rectangle each (a third fewer of them).
    struct Corrida {
        int x, fim, y, altura;
    };
    std::vector<Corrida> abertas, proximas;
    auto fecha = [&](const Corrida &c) {
        cairo_rectangle(cr, ox + c.x * passo, oy + c.y * passo, (c.fim - c.x) * passo,
                        c.altura * passo);
    };
    for (int y = 0; y <= m.lado; ++y) {
        proximas.clear();
        size_t k = 0;  // the open runs are in order of x, as a row's are
        for (int x = 0; y < m.lado && x < m.lado;) {
            const unsigned char *linha = m.modulos.data() + static_cast<size_t>(y) * m.lado;
            if (linha[x] == 0) {
                ++x;
                continue;
            }
            int fim = x + 1;
            while (fim < m.lado && linha[fim] != 0)
                ++fim;
            while (k < abertas.size() && abertas[k].x < x)
                fecha(abertas[k++]);
            if (k < abertas.size() && abertas[k].x == x && abertas[k].fim == fim) {
                proximas.push_back(abertas[k++]);
                ++proximas.back().altura;
            } else {
                proximas.push_back({x, fim, y, 1});
            }
            x = fim;
        }
        while (k < abertas.size())
            fecha(abertas[k++]);
        std::swap(abertas, proximas);
    }
    cairo_fill(cr);
    if (!forma) return;
    cairo_destroy(cr);
    cairo_pattern_t *p = cairo_pattern_create_for_surface(s);
    cairo_surface_destroy(s);
    cairo_matrix_t matriz;
    cairo_matrix_init(&matriz, 1 / modulo, 0, 0, 1 / modulo, -x0 / modulo, -y0 / modulo);
    cairo_pattern_set_matrix(p, &matriz);
    cairo_set_source(a.cr, p);
    cairo_rectangle(a.cr, x0, y0, m.lado * modulo, m.lado * modulo);
    cairo_fill(a.cr);
    cairo_pattern_destroy(p);
    Preto(a.cr);
}

void DesenhaCodBar(const CodBar &b, const Lado &lado, Alvo &a) {
    const Simbologia simbologia = SimbologiaDe(b.tipo);
    if (b.lado > 0) {
        DesenhaMatriz(b, simbologia, lado, a);
        return;
    }
    unsigned char padrao[kPadraoCodBar];
    const int modulos = PadraoDe(simbologia, b.conteudo, padrao);
    const double modulo = b.modulo > 0 ? b.modulo : a.modulo;
    if (modulos < 0) {
        if (a.avisa)
            Aviso("codbar", "codigo de barras " + b.tipo + " [" + Visivel(b.conteudo) + "] " +
                                Onde(lado) +
                                ": tipo desconhecido ou conteudo que ele nao codifica");
        Moldura(a, lado, b.x, b.y, ModulosEstimados(simbologia, b.conteudo.size()) * modulo,
                b.altura, false);
        return;
    }
    // Vector bars stay sharp in every reader at every resolution (images
    // of the modules, stretched, blur or lose bars in some readers below
    // 300 dpi). A PDF gets them part by part (see Parte): each part one
    // form placed by its matrix, in place of some 30 rectangles a symbol
    // whose corners cost the PDF surface a formatted number each, which
    // nearly doubled the time and half again the size of a page of ten
    // symbols. No bar crosses from one part into the next, so no seam
    // shows. The start goes with the first character and the stop with the
    // last: two uses fewer a symbol, and still a few hundred distinct parts.
    const PartesCodBar partes = PartesDe(simbologia);
    std::vector<int> cortes{0};
    if (partes.caractere > 0) {
        if (partes.inicio > 0) cortes.push_back(partes.inicio);
        for (int c = partes.inicio + partes.caractere; c <= modulos - partes.fim;
             c += partes.caractere)
            cortes.push_back(c);
    }
    if (cortes.back() != modulos) cortes.push_back(modulos);
    if (cortes.size() > 3) cortes.erase(cortes.begin() + 1);
    if (cortes.size() > 3) cortes.erase(cortes.end() - 2);
    bool por_partes = a.formas;
    for (size_t i = 0; i + 1 < cortes.size(); ++i)
        por_partes = por_partes && cortes[i + 1] - cortes[i] <= kModulosParte;
    if (!por_partes) {
        // An image, where a path costs little: one path of rectangles, filled once.
        Barras(a.cr, padrao, 0, modulos, b.x, modulo, b.y, b.altura,
               std::min(kReducaoBarra, kReducaoBarraModulo * modulo));
        cairo_fill(a.cr);
        return;
    }
    for (size_t i = 0; i + 1 < cortes.size(); ++i) {
        const int de = cortes[i], ate = cortes[i + 1];
        const double x0 = b.x + de * modulo;
        cairo_matrix_t matriz;
        cairo_matrix_init(&matriz, 1 / modulo, 0, 0, 1 / b.altura, -x0 / modulo, -b.y / b.altura);
        cairo_pattern_t *p = Parte(a, padrao, de, ate, modulo);
        cairo_pattern_set_matrix(p, &matriz);
        cairo_set_source(a.cr, p);
        cairo_rectangle(a.cr, x0, b.y, (ate - de) * modulo, b.altura);
        cairo_fill(a.cr);
    }
    Preto(a.cr);
}

void DesenhaCaminho(const Caminho &c, Alvo &a) {
    for (const Segmento &s : c.segmentos) {
        if (s.tipo == 'm')
            cairo_move_to(a.cr, s.x[0], s.y[0]);
        else if (s.tipo == 'l')
            cairo_line_to(a.cr, s.x[0], s.y[0]);
        else
            cairo_curve_to(a.cr, s.x[0], s.y[0], s.x[1], s.y[1], s.x[2], s.y[2]);
    }
    cairo_set_line_width(a.cr, c.largura);
    cairo_stroke(a.cr);
}

void Desenha(const std::vector<Elemento> &elementos, const Lado &lado, Alvo &a, double &fim_texto) {
    for (const Elemento &e : elementos) {
        if (const auto *t = std::get_if<Texto>(&e))
            fim_texto = JuntaTexto(*t, lado, a, fim_texto);
        else if (const auto *l = std::get_if<Linha>(&e))
            DesenhaLinha(*l, a);
        else if (const auto *r = std::get_if<Retangulo>(&e))
            DesenhaRetangulo(*r, a);
        else if (const auto *im = std::get_if<Imagem>(&e))
            DesenhaImagem(*im, lado, a);
        else if (const auto *b = std::get_if<CodBar>(&e))
            DesenhaCodBar(*b, lado, a);
        else if (const auto *c = std::get_if<Caminho>(&e))
            DesenhaCaminho(*c, a);
    }
}

}  // namespace

void LiberaFatias(Alvo &a) {
    for (auto &[chave, p] : a.fatias)
        cairo_pattern_destroy(p);
    a.fatias.clear();
}

Alvo::~Alvo() {
    LiberaFatias(*this);
}

void DesenhaLado(const Lado &lado, Alvo &a) {
    a.imagens.NovoLado();
    Preto(a.cr);
    cairo_set_line_cap(a.cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(a.cr, CAIRO_LINE_JOIN_MITER);
    double fim_texto = 0;
    Desenha(lado.pcl, lado, a, fim_texto);
    Desenha(lado.elementos, lado, a, fim_texto);
    DesenhaTextos(a);
    DesenhaMolduras(a);
}

std::string ErroDeDesenho(const Alvo &alvo, const Lado &lado) {
    cairo_status_t st = cairo_status(alvo.cr);
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(cairo_get_target(alvo.cr));
    if (st == CAIRO_STATUS_SUCCESS && alvo.fontes.Erro().empty()) return {};
    std::string porque;
    if (!alvo.fontes.Erro().empty()) st = CAIRO_STATUS_LAST_STATUS;
    switch (st) {
        case CAIRO_STATUS_LAST_STATUS:
            porque = alvo.fontes.Erro();
            break;
        case CAIRO_STATUS_NO_MEMORY:
            porque = "memoria insuficiente";
            break;
        case CAIRO_STATUS_FILE_NOT_FOUND:
        case CAIRO_STATUS_READ_ERROR:
        case CAIRO_STATUS_FONT_TYPE_MISMATCH:
        case CAIRO_STATUS_FREETYPE_ERROR:
            porque = "uma fonte nao pode ser carregada";
            break;
        case CAIRO_STATUS_WRITE_ERROR:
            porque = "erro de gravacao";
            break;
        default:
            porque = std::string("falha do cairo: ") + cairo_status_to_string(st);
    }
    return "Erro no desenho " + Onde(lado) + ": " + porque;
}
