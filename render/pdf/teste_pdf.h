// What the renderer's unit tests share: a cairo PDF surface that writes into
// a string, for parts and PDFs made in memory.
#pragma once

#include <cairo-pdf.h>

#include <string>

// A PDF surface of `largura` x `altura` points whose bytes go to `pdf`, which
// must outlive it.
inline cairo_surface_t *SuperficieEmTexto(std::string &pdf, double largura, double altura) {
    return cairo_pdf_surface_create_for_stream(
        [](void *c, const unsigned char *d, unsigned n) {
            static_cast<std::string *>(c)->append(reinterpret_cast<const char *>(d), n);
            return CAIRO_STATUS_SUCCESS;
        },
        &pdf, largura, altura);
}
