// Images for the pages: monochrome BMP files through the support library's
// loader, PNG files through cairo, each loaded once and kept while the run
// needs it (a few at a time), so a logo on every page is read once and, in a
// PDF, stored once.
#ifndef FOLIMAR_RENDER_IMAGENS_H
#define FOLIMAR_RENDER_IMAGENS_H

#include <cairo.h>

#include <list>
#include <string>

struct ImagemCarregada {
    cairo_surface_t *superficie = nullptr;  // null when the file could not be used
    cairo_pattern_t *padrao = nullptr;      // of the surface, made once
    bool mascara = false;                   // a one-bit mask, painted in black where set
    int largura = 0, altura = 0;
    std::string erro;  // why it could not be used
};

class Imagens {
  public:
    explicit Imagens(std::string pasta) : pasta_(std::move(pasta)) {}
    ~Imagens();
    Imagens(const Imagens &) = delete;
    Imagens &operator=(const Imagens &) = delete;

    // The image named `arquivo` in the document: a name without a leading
    // slash is looked for in the images folder.
    const ImagemCarregada &Carrega(const std::string &arquivo);

  private:
    std::string pasta_;
    std::list<std::pair<std::string, ImagemCarregada>> cache_;  // most recent first
};

#endif
