// The stream splitter: separates the printer-language runs of a folimar
// output stream from the XML of its documents, and the documents from one
// another.
//
// A run starts with an escape byte at the start of a line (or right after
// another run) and ends where the page description resumes (see pcl.h); an
// escape byte inside an XML line is a control byte of a text. What a run
// draws belongs to the page side whose first XML line follows it, so every
// drawing is tagged with the number of side ends ("<salta_pagina") seen
// before it in the stream. A "<?xml" starts a new document.
#ifndef FOLIMAR_RENDER_DIVISOR_H
#define FOLIMAR_RENDER_DIVISOR_H

#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "render/lado.h"
#include "render/pcl.h"

// Where the XML goes.
class DestinoXml {
  public:
    virtual ~DestinoXml() = default;
    virtual void InicioDocumento() = 0;
    virtual void Xml(std::string_view bytes) = 0;
};

struct Divisor {
    Pcl pcl;
    bool inicio_linha = true;
    bool em_pcl = false;
    std::string xml;         // bytes of this block for the current document
    size_t casado_decl = 0;  // of "<?xml" matched so far
    size_t casado_lado = 0;  // of "<salta_pagina" matched so far
    size_t menor = 0;        // where in `xml` the '<' of a partial match stands
    long lados = 0;          // side ends seen
    long controles = 0;      // control bytes dropped from XML lines
    long lado_dos_desenhos = 0, desenhos_do_lado = 0;
    long excedentes = 0;  // drawings beyond the bound of a side, dropped
    std::vector<Elemento> feitos;
    std::deque<std::pair<long, Elemento>> fila;  // drawings by side
};

// Splits one block of the stream.
void Divide(Divisor &d, std::string_view bloco, DestinoXml &destino);

// The end of the stream.
void TerminaDivisor(Divisor &d, DestinoXml &destino);

// Moves the drawings of side `lado` (0-based, in the stream) to `saida`;
// drawings of earlier sides still waiting are dropped. Returns how many were
// dropped.
long TomaDesenhos(Divisor &d, long lado, std::vector<Elemento> &saida);

#endif
