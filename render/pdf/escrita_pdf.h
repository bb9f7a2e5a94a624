// The writer of the joined PDF: its output in blocks with the offset of
// every object, the balanced page tree, the outline (an entry per document),
// the catalog, the Info and the cross-reference table with its trailer.
#ifndef FOLIMAR_RENDER_PDF_ESCRITA_PDF_H
#define FOLIMAR_RENDER_PDF_ESCRITA_PDF_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Kids per node of the page tree written: a reader finds a page in a few
// steps at any page count (four levels at 50,000 pages).
constexpr int64_t kRamos = 32;

// Receives the output, in order; false when it could not be written.
using EscritaJunta = std::function<bool(std::string_view)>;

// The output in blocks of 64 KiB, and where each object of the file starts.
class Saida {
  public:
    explicit Saida(EscritaJunta escreve) : escreve_(std::move(escreve)) {}
    uint64_t Posicao() const { return posicao_ + bloco_.size(); }
    bool Falhou() const { return falhou_; }
    void Poe(std::string_view s);
    // What is held to the output; false once a write failed.
    bool Esvazia();

    // Where each object starts, by its number (0: object 0, free).
    std::vector<uint64_t> posicoes;
    // Object `numero` (a number already counted in `posicoes`) with its body.
    void EscreveObjeto(int64_t numero, std::string_view corpo);

  private:
    EscritaJunta escreve_;
    std::string bloco_;
    uint64_t posicao_ = 0;
    bool falhou_ = false;
};

std::string RefPdf(int64_t n);

// A text as a PDF string: printable ASCII as a literal, anything else that
// is UTF-8 as UTF-16BE, other bytes as '?'.
std::string TextoPdf(std::string_view t);

// The date of now (or of SOURCE_DATE_EPOCH, when set) as a PDF date.
std::string DataPdf();

// The layout of the page tree written: levels of nodes, the leaves holding
// the pages; node numbers from `base`, the root first.
struct Arvore {
    std::vector<int64_t> nos;   // per level, leaves first: how many nodes
    std::vector<int64_t> base;  // per level: the number of its first node
    int64_t total = 0;
    int64_t paginas = 0;

    void Monta(int64_t paginas, int64_t primeiro);
    int64_t Raiz() const { return base.back(); }
    int64_t FolhaDa(int64_t pagina) const { return base[0] + pagina / kRamos; }
};

// The nodes of the tree over `paginas` (the pages' numbers, in order).
void EscreveArvore(Saida &saida, const Arvore &arvore, const std::vector<uint32_t> &paginas);

// A document of the joined PDF, for its outline entry.
struct DocumentoJuntado {
    long documento;
    long primeira;  // 0-based page
    long paginas;
    bool duplex;
};

// The outline at `raiz` (its entries follow it): "Documento 3, paginas 5-9".
void EscreveIndice(Saida &saida, int64_t raiz, const std::vector<DocumentoJuntado> &documentos,
                   const std::vector<uint32_t> &paginas);

// The catalog, object 1 (the outline at `indice`, 0 for none); the duplex
// preference only when every document asked for it.
void EscreveCatalogo(Saida &saida, const Arvore &arvore, int64_t indice,
                     const std::vector<DocumentoJuntado> &documentos);

// What the Info says of the file, besides the program and the date.
struct InfoPdf {
    std::string titulo;   // the /Title
    std::string assunto;  // the /Subject, none when empty
};

// The Info, object 2.
void EscreveInfo(Saida &saida, const InfoPdf &info);

// The cross-reference table of every object in `saida.posicoes` and the
// trailer (the catalog 1, the Info 2).
void EscreveTabela(Saida &saida);

#endif
