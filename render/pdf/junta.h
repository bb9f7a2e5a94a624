// The joiner: the program's own part PDFs, in order, into one PDF, and the
// document-level structure of every PDF the program writes.
//
// cairo draws the pages but writes one flat list of them and nothing above
// the page; every PDF therefore goes through here, one part or many. The
// parts are read one at a time, from their descriptors: the classic
// cross-reference table, the catalog, the page tree and the /Keywords
// record (render/parte). Every object of a part but its catalog, page tree
// nodes and Info is copied with its references renumbered, streams byte for
// byte as they are; a dictionary is written with each key once (cairo
// repeats keys of a page's /XObject dictionary when one image is painted
// twice on it). Then come a balanced page tree, an outline entry per
// document, the catalog (with the duplex preference when every document
// asked for it), the Info and one cross-reference table.
//
// Memory: the offsets of the objects, a word per page and a few words per
// document; nothing grows with the size of the objects.
#ifndef FOLIMAR_RENDER_JUNTA_H
#define FOLIMAR_RENDER_JUNTA_H

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "render/pdf/parte.h"

// A part, open for reading (pread: its offset is not used), and its name for
// the messages. A part made by this run comes with the record the run kept
// for it: its /Keywords are then not read (a part made by another run, of
// --parte, is known by its /Keywords alone).
struct ParteParaJuntar {
    std::string nome;
    int fd = -1;
    const RegistroParte *registro = nullptr;
};

struct OpcoesJunta {
    std::string titulo;  // the /Title of the PDF
    // Checks that the parts are the k-th of n in order, from one stream and
    // one split, their sides contiguous from the first to the last.
    bool confere_divisao = true;
};

struct ResultadoJunta {
    long paginas = 0;
    long documentos = 0;
};

// Receives the output, in order; false when it could not be written.
using EscritaJunta = std::function<bool(std::string_view)>;

// Joins the parts. False, with the message ("Erro: ..."), at the first part
// refused or the first write that failed; what was written by then is to be
// dropped.
bool Junta(const std::vector<ParteParaJuntar> &partes, const OpcoesJunta &opcoes,
           const EscritaJunta &escreve, ResultadoJunta &resultado, std::string &erro);

// The /Title of a PDF written under `destino`: its file name without
// folder and ".pdf"; "folimar-pdf" for standard output.
std::string TituloDoPdf(const std::string &destino);

#endif
