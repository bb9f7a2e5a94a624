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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/buffer.h"
#include "render/pdf/parte.h"

struct ArquivoPdf {
    std::string destino;  // a part's: its folder
    // A file made in a folder opened beforehand (AbrePdfNaPasta): the
    // folder's descriptor and the file's name in it; else AT_FDCWD and
    // `destino`.
    int pasta_fd = -100;  // AT_FDCWD
    std::string nome;
    // The Info's /Title and /Subject; by default the file's name and none.
    std::string titulo, assunto;
    std::string temporario;   // the named temporary file, if one stands in
    bool sem_nome = false;    // the file has no name until it is complete
    FILE *arquivo = nullptr;  // only its descriptor is written (see Escreve)
    Buffer pendente;          // bytes not yet written
    cairo_surface_t *superficie = nullptr;
    cairo_t *cr = nullptr;
    long paginas = 0;
    bool falhou = false;  // a write failed
    // What AbrePdf's surface draws into, joined into this file by FechaPdf
    // (so every PDF gets the joiner's page tree, outline and Info), and the
    // documents whose pages it holds.
    std::unique_ptr<ArquivoPdf> parte;
    std::vector<DocumentoDaParte> documentos;
    // A part made to travel: the digest of what is written, its seal
    // written last (render/pdf/parte).
    std::unique_ptr<Selador> selo;
};

bool AbrePdf(ArquivoPdf &pdf, const std::string &destino, std::string &erro);

// A PDF named `nome` in the folder `pasta_fd` (shown as `pasta` in
// messages): made there without a name and given its own with renameat, so
// that a name is never followed as a link and nothing is written but in
// that folder. What stood under the name is replaced.
bool AbrePdfNaPasta(ArquivoPdf &pdf, int pasta_fd, const std::string &pasta,
                    const std::string &nome, std::string &erro);

// The file alone, without a cairo surface: its bytes come through
// EscreveArquivoPdf (the joiner writes the PDF), then FechaPdf or
// AbandonaPdf as for any other.
bool AbreArquivoPdf(ArquivoPdf &pdf, const std::string &destino, std::string &erro);
bool EscreveArquivoPdf(ArquivoPdf &pdf, std::string_view bytes);

// A part: cairo's surface over a file without a name in `pasta`, read back
// by the joiner once TerminaParte completed it, then dropped with
// AbandonaPdf (it never has a name, so nothing of it outlives the run).
bool AbreParte(ArquivoPdf &pdf, const std::string &pasta, std::string &erro);
bool TerminaParte(ArquivoPdf &pdf, std::string &erro);
int DescritorDaParte(const ArquivoPdf &pdf);

// A part named by the user (--parte): cairo's surface straight over the
// file `destino`, not joined; FechaPdf seals it and gives it its name.
bool AbreParteNomeada(ArquivoPdf &pdf, const std::string &destino, std::string &erro);

// A part drawn by a worker process into a file the run made before it
// started the worker (ArquivoDeParte) and reads back once the worker ended:
// the surface over a copy of descriptor `fd`, completed by TerminaParte.
bool AbreParteEm(ArquivoPdf &pdf, int fd, std::string &erro);
// An unnamed file for a part in `pasta`, open for reading and writing; -1,
// with the message, when none can be made.
int ArquivoDeParte(const std::string &pasta, std::string &erro);

// Where the part of a PDF written under `destino` is kept: beside it, where
// there is room for the PDF; TMPDIR (or /tmp) for standard output and
// devices.
std::string PastaDaParte(const std::string &destino);

// Starts a page of the given size in points; draw through pdf.cr, then
// FechaPaginaPdf with the page's document (its number in the stream) and
// whether that document is two-sided.
void AbrePaginaPdf(ArquivoPdf &pdf, double largura, double altura);
void FechaPaginaPdf(ArquivoPdf &pdf, int documento, bool duplex);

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
