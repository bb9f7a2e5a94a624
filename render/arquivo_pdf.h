// A PDF being written: cairo's PDF surface over a file that is created in
// the target's folder without a name and given the target's name only once
// complete, so a failed run never leaves a file that looks complete, or any
// file at all. "-" writes to standard output; a name that is no regular file
// (a device, a FIFO) is written in place. PNG images are written the same
// way (GravaPng).
#ifndef FOLIMAR_RENDER_ARQUIVO_PDF_H
#define FOLIMAR_RENDER_ARQUIVO_PDF_H

#include <cairo.h>

#include <cstdio>
#include <string>

struct ArquivoPdf {
    std::string destino;
    std::string temporario;  // the named temporary file, if one stands in
    bool sem_nome = false;   // the file has no name until it is complete
    FILE *arquivo = nullptr;
    cairo_surface_t *superficie = nullptr;
    cairo_t *cr = nullptr;
    long paginas = 0;
    bool falhou = false;  // a write failed
};

bool AbrePdf(ArquivoPdf &pdf, const std::string &destino, std::string &erro);

// Starts a page of the given size in points; draw through pdf.cr, then
// FechaPaginaPdf.
void AbrePaginaPdf(ArquivoPdf &pdf, double largura, double altura);
void FechaPaginaPdf(ArquivoPdf &pdf);

// Completes the file and gives it its name. False, with the message, when
// anything failed; the partial file is then removed.
bool FechaPdf(ArquivoPdf &pdf, std::string &erro);

// Drops the file (a failed run).
void AbandonaPdf(ArquivoPdf &pdf);

// Writes an image surface as the PNG file `destino` the same way: made
// without a name in its folder and named only once complete. False, with
// the message, when anything failed; nothing is then left under any name.
bool GravaPng(cairo_surface_t *imagem, const std::string &destino, std::string &erro);

#endif
