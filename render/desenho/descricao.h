// The page description of one document, read by libxml2's push parser in
// SAX mode: it is fed in blocks and keeps nothing but the page side at hand,
// so memory does not grow with the document. Every complete side goes to a
// receiver as soon as its "<salta_pagina />" closes it.
#ifndef FOLIMAR_RENDER_DESCRICAO_H
#define FOLIMAR_RENDER_DESCRICAO_H

#include <memory>
#include <string>
#include <string_view>

#include "render/desenho/lado.h"

class ReceptorLados {
  public:
    virtual ~ReceptorLados() = default;
    // `lado` is the receiver's to keep or empty; its `global` is not set.
    virtual void RecebeLado(Lado &lado) = 0;
    // Whether the root's end closes one more side: the stream splitter
    // counts the sides (divisor.h), the reader only asks.
    virtual bool RaizFechaLado() = 0;
    // A bill's key (page/chave.h) was read: the side at hand starts a bill.
    virtual void ChaveDoLado(const std::string &chave) { (void)chave; }
};

struct Descricao;

// Memory libxml2 cannot have (for the parser, or for fontconfig's reading
// of its configuration) ends the run as anywhere else in the program, with
// its own message, instead of an error of the library's written on standard
// error and a document taken for malformed. Before any use of the library.
void PreparaXml();

// A parser for document number `documento` (1-based).
std::unique_ptr<Descricao, void (*)(Descricao *)> CriaDescricao(int documento,
                                                                ReceptorLados &receptor);

// Feeds a block of the document. Returns false once the document cannot be
// rendered; the message is then in ErroDescricao.
bool AlimentaDescricao(Descricao &d, std::string_view bloco);

// The end of the document's bytes: false when it is truncated or malformed.
bool TerminaDescricao(Descricao &d);

const std::string &ErroDescricao(const Descricao &d);
int PaginasDescricao(const Descricao &d);  // sides completed so far

// Control bytes left out of texts in this run (they are not drawn).
long ControlesDescartados();
void ReiniciaControles();

// Reads a decimal number of a document field: blanks around it allowed,
// nothing else. Shared with the tests.
bool LeDecimal(std::string_view texto, double &valor);
bool LeInteiro(std::string_view texto, long &valor);

#endif
