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

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <vector>

// A file in memory holding `dados`: its descriptor, the caller's to close.
inline int ArquivoEmMemoria(std::string_view dados) {
    const int fd = memfd_create("teste-pdf", MFD_CLOEXEC);
    if (fd >= 0 && write(fd, dados.data(), dados.size()) != static_cast<ssize_t>(dados.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

// A PDF made by hand: object i + 1 is `corpos[i]` ("" for a free number),
// one table section from object 0, the trailer's dictionary `trailer`
// (its /Size given).
inline std::string PdfMontado(const std::vector<std::string> &corpos,
                              const std::string &trailer = "/Root 1 0 R") {
    std::string pdf = "%PDF-1.5\n";
    std::vector<size_t> posicoes;
    for (size_t i = 0; i < corpos.size(); ++i) {
        posicoes.push_back(corpos[i].empty() ? 0 : pdf.size());
        if (!corpos[i].empty())
            pdf += std::to_string(i + 1) + " 0 obj\n" + corpos[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(corpos.size() + 1) + "\n0000000000 65535 f \n";
    char linha[32];
    for (const size_t p : posicoes) {
        std::snprintf(linha, sizeof linha, "%010zu 00000 %c \n", p, p == 0 ? 'f' : 'n');
        pdf += linha;
    }
    return pdf + "trailer\n<< /Size " + std::to_string(corpos.size() + 1) + " " + trailer +
           " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}
