// Images for the pages: monochrome BMP files through the support library's
// loader, PNG files through cairo, each loaded once and kept while the run
// needs it (a few at a time, 64 MiB of pixels at most), so a logo on every
// page is read once and, in a PDF, stored once.
//
// A stream is data, often from another system: the names it gives are
// looked for inside the images folder only. A name with a ".." part, or an
// absolute one (unless the user allowed those), is refused without looking;
// no symbolic link may lead out of the folder (openat2's RESOLVE_BENEATH, or
// where the kernel lacks it a walk that follows no link at all), the file
// itself may be no link, and only a regular file is read (opened without
// waiting, so a FIFO cannot stop the run). Sizes are checked from the
// file's header before anything is decoded.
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
    // `absolutas`: names with a leading slash are opened as given (still a
    // regular file, no link as the last part).
    explicit Imagens(std::string pasta, bool absolutas = false);
    ~Imagens();
    Imagens(const Imagens &) = delete;
    Imagens &operator=(const Imagens &) = delete;

    // The image named `arquivo` in the document.
    const ImagemCarregada &Carrega(const std::string &arquivo);

  private:
    std::string pasta_;
    bool absolutas_ = false;
    int pasta_fd_ = -1;                                         // the folder, opened once
    size_t guardados_ = 0;                                      // bytes of pixels in the cache
    std::list<std::pair<std::string, ImagemCarregada>> cache_;  // most recent first
};

#endif
