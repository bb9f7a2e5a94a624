// Fonts for drawing: the Liberation faces found through fontconfig (Mono is
// metric-compatible with the printers' Courier, Sans with their Arial), and
// a cache of scaled fonts, one per face, size, weight and slant, each with
// the glyph and advance of all 256 ISO-8859-1 bytes worked out once, so a
// text is drawn as glyphs without a lookup per character.
#ifndef FOLIMAR_RENDER_FONTES_H
#define FOLIMAR_RENDER_FONTES_H

#include <cairo.h>

#include <array>
#include <map>
#include <string>
#include <tuple>

#include "render/desenho/lado.h"

// Finds the eight faces. False, with the message, when a family is missing.
bool CarregaFaces(std::string &erro);
void LiberaFaces();
// What tells the faces' files from others: for each of the eight, the
// file's name, its size and the font's revision, one line each. Two
// machines that draw alike give the same text, whatever folder the fonts
// are installed in and whenever they were copied there.
std::string DescricaoDasFaces();
// At the very end of the run, after every surface and font is gone.
void LiberaBibliotecas();

struct FonteEscalada {
    cairo_scaled_font_t *fonte = nullptr;
    std::array<unsigned long, 256> glifo{};
    std::array<double, 256> avanco{};  // in user space (points)
};

// Scaled fonts for one device transformation (a PDF page, or a PNG at some
// resolution). Not shared between threads.
class Fontes {
  public:
    explicit Fontes(double escala);
    ~Fontes();
    Fontes(const Fontes &) = delete;
    Fontes &operator=(const Fontes &) = delete;

    const FonteEscalada &De(const Fonte &f);

    // Why a font could not be loaded (its file could not be opened, no
    // memory), or an empty text: the side drawn with it is no page.
    const std::string &Erro() const { return erro_; }

  private:
    double escala_;
    std::string erro_;
    cairo_font_options_t *opcoes_;
    std::map<std::tuple<int, double, bool, bool>, FonteEscalada> cache_;
};

#endif
