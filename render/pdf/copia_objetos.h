// The object copier of the joiner: a part's objects into the joined file,
// renumbered after the objects already there, streams byte for byte as
// they are. The part's catalog, page tree nodes, Info and free numbers are
// left out; a reference to what is left out becomes null, a page's /Parent
// its leaf of the joined file's tree, and a dictionary is written with each
// key once (cairo repeats keys of a page's /XObject dictionary when one
// image is painted twice on it).
#ifndef FOLIMAR_RENDER_PDF_COPIA_OBJETOS_H
#define FOLIMAR_RENDER_PDF_COPIA_OBJETOS_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "render/pdf/escrita_pdf.h"
#include "render/pdf/leitor_parte.h"
#include "render/pdf/lexico_pdf.h"

// The new numbers of a part's objects: from `base` in their order, the
// numbers left out skipped. Kept as runs of numbers, so that its size
// follows the objects used, not the table's.
class Renumeracao {
  public:
    // `fora`: numbers left out, one by one; `livres`: runs of them;
    // `iguais`: numbers not copied because an object alike was written
    // before, with its number (sorted by the first).
    Renumeracao(int64_t tamanho, int64_t base, std::vector<int64_t> fora,
                const std::vector<Livres> &livres,
                std::vector<std::pair<int64_t, int64_t>> iguais = {});
    // The new number of `antigo`; 0 for one left out or outside the table.
    int64_t Novo(int64_t antigo) const;
    // How many objects are copied.
    int64_t Copiados() const { return tamanho_ - 1 - fora_total_; }
    // The runs left out, in order (for walking the copied ones).
    const std::vector<Livres> &Fora() const { return fora_; }

  private:
    int64_t tamanho_, base_;
    std::vector<Livres> fora_;
    std::vector<int64_t> antes_;  // per run: the numbers left out before it
    int64_t fora_total_ = 0;
    std::vector<std::pair<int64_t, int64_t>> iguais_;
};

// The objects written that a later part may carry alike, so that it is
// written once: by the key of each (the digest of its bytes and of what it
// references, resolved), its number in the joined file. Streams are looked
// at (images, forms, font programs), with what they reference; a part's
// pages and page tree, and anything that reaches them, never.
struct Compartilhados {
    std::unordered_map<std::string, int64_t> numeros;
    long objetos = 0;       // objects not written again
    uint64_t poupados = 0;  // their streams' bytes
};

// Writes `v`, its references through `r` (0: null); a dictionary has each
// key once, the last occurrence's value (the one readers take) in the first
// one's place.
void EscreveValor(const Valor &v, const Renumeracao &r, std::string &s);

// A page's /Parent becomes `pai` (a number of the joined file).
void PoePai(Valor &pagina, int64_t pai);

// Copies the objects of `parte`, whose pages are `paginas` in order (as
// LePaginas gave them), after the objects of `saida`; the new numbers of
// its pages go to the end of `paginas_novas`, each page's parent the leaf
// of `arvore` that holds it. False with the message: the part's damage, or
// "Erro na gravacao do PDF".
// With `compartilhados`, an object that an earlier part carried alike is
// not written again but referred to, and this part's are added for the
// parts after it (unless `ultima`).
bool CopiaObjetos(ParteLida &parte, const std::vector<uint32_t> &paginas, const Arvore &arvore,
                  Saida &saida, std::vector<uint32_t> &paginas_novas, std::string &erro,
                  Compartilhados *compartilhados = nullptr, bool ultima = false);

#endif
