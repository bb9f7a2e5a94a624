// Images for the pages: monochrome BMP files through the support library's
// loader, PNG files through cairo, each loaded once and kept while the run
// needs it (a few at a time, 64 MiB of pixels at most), so a logo on every
// page is read once and, in a PDF, stored once. An image is the file it is
// (its device and inode), not the name it was given: "logo.png" and
// "./logo.png" are one image.
//
// A side's images stay in memory until the side is drawn (the PDF surface
// holds them until the page ends), so they are kept in the cache, which
// never gives them up for another image of the same side; an image for
// which the side has no room left, in pixels, is not loaded and says so
// (`erro`), and the drawing frames it as a missing one.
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
#include <sys/types.h>

#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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

    // The image named `arquivo` in the document, for the side at hand.
    const ImagemCarregada &Carrega(const std::string &arquivo);

    // A new side begins: the images of the one before may give up their
    // room.
    void NovoLado() { ++lado_; }

  private:
    struct Guardada {
        std::vector<std::string> nomes;  // the names it was asked by, the latest last
        bool identificada = false;       // opened: `dispositivo` and `inode` say which file
        dev_t dispositivo = 0;
        ino_t inode = 0;
        long lado = 0;  // the last side that drew it
        ImagemCarregada im;
    };
    using Posicao = std::list<Guardada>::iterator;
    // Makes room for `bytes` more, giving up images of earlier sides, the
    // least recent first; false when this side's own images leave no room.
    bool AbreEspaco(size_t bytes);
    const ImagemCarregada &Usa(Posicao p);
    void Nomeia(Posicao p, const std::string &nome);
    const ImagemCarregada &Guarda(Guardada g);
    void Esquece(Posicao p);

    std::string pasta_;
    bool absolutas_ = false;
    int pasta_fd_ = -1;          // the folder, opened once
    size_t guardados_ = 0;       // bytes of pixels in the cache
    long lado_ = 0;              // the side at hand
    std::list<Guardada> cache_;  // most recent first
    std::unordered_map<std::string, Posicao> por_nome_;
    std::map<std::pair<dev_t, ino_t>, Posicao> por_arquivo_;
    ImagemCarregada sem_espaco_;  // what an image the side has no room for gives
};

#endif
