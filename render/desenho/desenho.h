// Draws a page side on a cairo context whose user space is in points from
// the side's top-left corner. The same code draws the PDF pages and the PNG
// images.
#ifndef FOLIMAR_RENDER_DESENHO_H
#define FOLIMAR_RENDER_DESENHO_H

#include <cairo.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "render/desenho/fontes.h"
#include "render/desenho/imagens.h"
#include "render/desenho/lado.h"

struct Alvo {
    cairo_t *cr;
    Fontes &fontes;
    Imagens &imagens;
    double modulo;  // narrow barcode module, points
    // What the device can do, said where it is made (the drawing asks
    // cairo nothing about its surface):
    //   formas  a drawing made once is kept as a form of its own and placed
    //           by its matrix (a PDF): the barcodes' modules are drawn so;
    //   pixels  the device is a raster, whose pixel size is known: a
    //           reduced image is smoothed there.
    bool formas = false;
    bool pixels = false;
    // Whether what cannot be drawn is warned about: a side drawn on two
    // targets is warned about once.
    bool avisa = true;
    // Glyphs waiting to be drawn, by font in the order of first use; kept
    // between sides for their room.
    std::vector<std::pair<const FonteEscalada *, std::vector<cairo_glyph_t>>> pendentes{};
    // Frames of what could not be drawn: x, y, width, height, hatched.
    std::vector<std::array<double, 5>> molduras{};
    // The drawings of barcode parts by their modules (see DesenhaCodBar).
    std::unordered_map<uint64_t, cairo_pattern_t *> fatias{};
    size_t hachuradas = 0;  // hatched frames of the side at hand
    ~Alvo();
};

void LiberaFatias(Alvo &a);

void DesenhaLado(const Lado &lado, Alvo &alvo);

// cairo stops drawing at its first failure (memory, a font it could not
// load) and says so only through the status of the context and the
// surface: checked after every side. The message for the user, naming the
// side, or an empty text when all is well.
std::string ErroDeDesenho(const Alvo &alvo, const Lado &lado);

#endif
