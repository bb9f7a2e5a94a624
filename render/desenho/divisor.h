// The stream splitter: separates the printer-language runs of a folimar
// output stream from the XML of its documents, and the documents from one
// another. It is the one place where the stream's page sides are counted.
//
// A run starts with an escape byte at the start of a line (or right after
// another run) and ends where the page description resumes (see pcl.h); an
// escape byte inside an XML line is a control byte of a text. What a run
// draws belongs to the page side whose first XML line follows it, so every
// drawing is tagged with the number of side ends seen before it in the
// stream.
//
// The XML is followed only as far as counting needs: markup is told from
// text, comments, processing instructions and CDATA sections are passed
// over whole, and elements are nested by their tags. A side ends at a
// "salta_pagina" element (any prefix) that is a child of the root, and at the
// root's end when something was placed on the side since the last one: an
// element of a drawn kind or a drawing of a run. A "<?xml" declaration in
// text starts a new document. The document reader (descricao.h) asks the
// splitter about the root's end instead of deciding it itself, so the two
// can never disagree on which side a drawing belongs to, however the stream
// is cut into blocks.
#ifndef FOLIMAR_RENDER_DIVISOR_H
#define FOLIMAR_RENDER_DIVISOR_H

#include <array>
#include <climits>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "page/pagina.h"
#include "render/desenho/lado.h"
#include "render/desenho/pcl.h"

// A control byte inside a barcode's <conteudo> goes on as its mark
// (kMarcaDeControle, page/pagina.h), uncounted: the reader refuses the
// content for it. Everywhere else a control byte is dropped here and counted.

// Where the XML goes.
class DestinoXml {
  public:
    virtual ~DestinoXml() = default;
    virtual void InicioDocumento() = 0;
    virtual void Xml(std::string_view bytes) = 0;
    // A bill's key instruction (page/chave.h) ended, with its data as the
    // stream holds it (encoded, blanks around it included), on side `lado`
    // (0-based). Only the counting pass asks for it.
    virtual void ChaveBruta(long lado, std::string_view dados) {
        (void)lado;
        (void)dados;
    }
};

struct Divisor {
    Pcl pcl;
    bool inicio_linha = true;
    bool em_pcl = false;
    std::string xml;  // bytes of this block for the current document

    // Where the XML scan stands.
    enum class Lexico {
        Texto,
        Menor,          // after '<'
        Nome,           // the name of a start tag
        NomeFim,        // the name of an end tag
        Marcacao,       // inside a tag, after its name
        Aspas,          // inside a quoted attribute value
        Exclamacao,     // after "<!"
        Comentario,     // inside "<!-- ... -->"
        Cdata,          // inside "<![CDATA[ ... ]]>"
        Declaracao,     // inside "<!DOCTYPE ...>" and the like
        Instrucao,      // inside "<? ... ?>"
        NomeInstrucao,  // the target of a processing instruction
    } lexico = Lexico::Texto;
    std::string nome;                    // of the tag or instruction at hand (its first bytes)
    bool em_conteudo = false;            // in the text of a drawn element's <conteudo>
    bool barra = false;                  // the tag at hand ended in "/" so far
    char aspas = 0;                      // the quote of the value at hand
    size_t casado = 0;                   // of the opening or closing delimiter matched so far
    int colchetes = 0;                   // open '[' of a declaration
    size_t menor = 0;                    // where in `xml` the '<' of an undecided "<?xml" stands
    bool decidindo = false;              // a "<?xml" may be starting at `menor`
    long atributos = 0;                  // of the tag at hand
    uint64_t hash_nome = 0;              // of the whole name of the start tag at hand
    std::unordered_set<uint64_t> nomes;  // of the document's elements, by hash
    // Names known to be in `nomes`, by a few bits of their hash: a document
    // repeats a few dozen names in every element, and a look in the set
    // costs more than the scan of a tag.
    std::array<uint64_t, 64> nomes_vistos{};
    bool descartando = false;  // the attribute at hand is beyond the bound, dropped
    bool em_chave = false;     // the instruction at hand is a bill's key
    std::string chave;         // its data so far (bounded)

    int profundidade = 0;       // open elements of the document
    bool conteudo = false;      // something drawn was placed on the side at hand
    bool raiz_fechada = false;  // the document's root has ended

    long documentos = 0;  // documents begun
    long lados = 0;       // side ends seen
    long lados_antes_do_documento = 0;
    long controles = 0;  // control bytes dropped from XML lines (see kMarcaDeControle)
    long lado_dos_desenhos = 0, desenhos_do_lado = 0;
    long excedentes = 0;       // drawings beyond the bound of a side, dropped
    size_t texto_do_lado = 0;  // text bytes of the side's drawings
    std::vector<Elemento> feitos;
    std::deque<std::pair<long, Elemento>> fila;  // drawings by side
    // For every end of a root element, in order: whether it ended a side.
    std::deque<bool> finais;
    // Set once the stream cannot be read on; nothing more is split.
    std::string erro;

    // A part of the stream: only the sides [guarda_de, guarda_ate) (0-based)
    // are drawn. The others are split as any (their printer-language runs
    // interpreted, for the state lasts into later sides) but their drawings
    // are dropped, and their drawn elements never reach the destination: the
    // parser sees the document's frame, its settings and the side ends only.
    // Control bytes and drawings beyond a side's bound are counted for the
    // sides of the part alone, and the splitter's warnings are dropped
    // outside them (AvisosForaDaParte).
    long guarda_de = 0, guarda_ate = LONG_MAX;
    bool podando = false;  // a drawn element of a side outside the part is being dropped
    size_t corte = 0;      // where in `xml` its bytes started
    std::string fecho;     // its end tag, "</name>"
    bool saltado = false;  // its content was tried for a jump (SaltaElemento)
    // Line feeds of the dropped bytes, handed to the parser where the element
    // ends: its messages name the lines of the whole stream.
    long linhas_podadas = 0;
};

// Whether the side at hand (d.lados) is outside the part.
inline bool ForaDaParte(const Divisor &d) {
    return d.lados < d.guarda_de || d.lados >= d.guarda_ate;
}

// Splits one block of the stream.
void Divide(Divisor &d, std::string_view bloco, DestinoXml &destino);

// Divide for a pass that draws none of the sides it reads (a count, or the
// sides before a part): the drawn elements of sides outside the part are
// passed over by a search for the few bytes that decide where they end,
// not byte by byte. It leaves the splitter in the state Divide leaves it in,
// and tells the destination what Divide tells it, for any bytes and blocks.
void DivideContando(Divisor &d, std::string_view bloco, DestinoXml &destino);

// The end of the stream.
void TerminaDivisor(Divisor &d, DestinoXml &destino);

// Moves the drawings of side `lado` (0-based, in the stream) to `saida`;
// drawings of earlier sides still waiting are dropped. Returns how many were
// dropped.
long TomaDesenhos(Divisor &d, long lado, std::vector<Elemento> &saida);

// Whether the next end of a root element, in stream order, ended a side.
// The document reader asks this once per document it reads to its end.
bool FimDeRaizFechaLado(Divisor &d);

// Attributes kept on one element: the page description uses none, and the
// XML reader checks every attribute against every other.
constexpr long kAtributosPorElemento = 256;
// Distinct element names a document may use (it uses a few dozen).
constexpr size_t kNomesPorDocumento = 4096;

#endif
