// The reader of a part: its header, its classic cross-reference table, its
// objects, its page tree and its record, from a descriptor (pread: the
// descriptor's offset is not used).
//
// The table stays in the file: its lines are 20 bytes each, so the line of
// an object is found from its number and a part's objects cost no memory;
// what is kept is a word per section and per run of free numbers, which is
// in proportion to the objects used, whatever the table's size. Reads go
// through a buffer of a few hundred KiB, so that a part whose objects are
// read in their order costs a read per buffer, not one per object.
#ifndef FOLIMAR_RENDER_PDF_LEITOR_PARTE_H
#define FOLIMAR_RENDER_PDF_LEITOR_PARTE_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "render/pdf/lexico_pdf.h"
#include "render/pdf/parte.h"

// Reads a file through a buffer.
class LeitorDeParte {
  public:
    LeitorDeParte(int fd, uint64_t tamanho) : fd_(fd), tamanho_(tamanho) {}
    uint64_t Tamanho() const { return tamanho_; }
    // Up to n bytes from `de` (fewer at the end of the file); false when
    // the read failed.
    bool Le(uint64_t de, size_t n, std::string &dados);
    // How many reads reached the file (for the tests and the benchmarks).
    long Leituras() const { return leituras_; }

  private:
    bool LeDoArquivo(uint64_t de, size_t n, char *destino);

    int fd_;
    uint64_t tamanho_;
    std::string buffer_;
    uint64_t buffer_de_ = 0;
    long leituras_ = 0;
};

// An object of a part as read: its value and, for a stream, where its bytes
// are in the file.
struct Objeto {
    Valor valor;
    bool fluxo = false;
    uint64_t inicio_fluxo = 0, tamanho_fluxo = 0;
};

// A section of the table: numbers primeiro .. primeiro + quantos - 1.
struct Secao {
    int64_t primeiro, quantos;
    uint64_t linhas;  // where its first line is in the file
};
// Numbers inicio .. fim - 1, all free ("f").
struct Livres {
    int64_t inicio, fim;
};
struct Xref {
    std::vector<Secao> secoes;   // contiguous from object 0
    int64_t tamanho = 0;         // the numbers are 0 .. tamanho - 1
    std::vector<Livres> livres;  // in order, each run as long as it goes
    int64_t usados = 0;          // numbers of objects in use ("n"), but 0
    int64_t raiz = 0, info = 0;
};

// Receives bytes copied; false when they could not be written.
using EscritaCopia = std::function<bool(std::string_view)>;

class ParteLida {
  public:
    ParteLida(std::string nome, int fd, uint64_t tamanho)
        : nome_(std::move(nome)), leitor_(fd, tamanho) {}

    const std::string &Nome() const { return nome_; }
    // The message of the first fault ("Erro: ..."), once a call returned false.
    const std::string &Erro() const { return erro_; }
    const Xref &Tabela() const { return xref_; }
    const std::string &Versao() const { return versao_; }
    const LeitorDeParte &Leitura() const { return leitor_; }

    // The header, the trailer and the cross-reference table.
    bool LeEstrutura();
    // Where object `numero` is in the file; 0 for none.
    uint64_t Posicao(int64_t numero);
    // Object `numero`, or false with the part marked damaged. A stream's
    // /Length names an object that is no stream (`so_valor`); `kids`
    // receives a page tree node's /Kids.
    bool LeObjeto(int64_t numero, Objeto &o, bool so_valor = false,
                  std::vector<uint32_t> *kids = nullptr);
    // The pages in order, from the catalog down the page tree.
    bool LePaginas(std::vector<uint32_t> &paginas);
    // The nodes of the page tree LePaginas went through.
    const std::vector<int64_t> &NosDaArvore() const { return arvore_; }
    // The record in the Info's /Keywords.
    bool LeRegistro(RegistroParte &r);
    // Whether the file ends with a seal's line (render/pdf/parte); false,
    // with nothing marked, also when the read failed (ConfereSelo says so).
    bool TemSelo();
    // The seal at the file's end against the digest of every byte before it.
    bool ConfereSelo();
    // A stream's bytes to `escreve`, as they are; `escrita_falhou` tells a
    // failed write from a damaged part.
    bool CopiaFluxo(const Objeto &o, const EscritaCopia &escreve, bool &escrita_falhou);

    // Marks the part damaged ("a parte [x] esta danificada (o_que)"); false.
    bool Danificada(const std::string &o_que);

  private:
    bool Falhou();
    bool NaoEParte();
    bool LeTabela(uint64_t inicio);
    bool LeLinhas(int64_t primeiro, int64_t quantos, uint64_t p);
    bool LeTrailer(uint64_t p);
    bool TamanhoDoFluxo(Objeto &o, const std::string &qual);
    bool LeNo(int64_t numero, int profundidade, std::vector<uint32_t> &paginas);

    std::string nome_;
    LeitorDeParte leitor_;
    Xref xref_;
    std::string versao_;
    std::vector<int64_t> arvore_;
    std::unordered_set<int64_t> vistos_;  // nodes and pages LePaginas went through
    std::string janela_;                  // of the table's lines
    uint64_t janela_de_ = UINT64_MAX;
    std::string erro_;
};

#endif
