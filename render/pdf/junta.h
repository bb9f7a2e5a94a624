// The joiner: the program's own part PDFs, in order, into one PDF, and the
// document-level structure of every PDF the program writes.
//
// cairo draws the pages but writes one flat list of them and nothing above
// the page; every PDF therefore goes through here, one part or many. A part
// is read (render/pdf/leitor_parte) through its classic cross-reference
// table, its catalog, its page tree and its record (render/pdf/parte);
// every object of it but its catalog, page tree nodes and Info is copied
// with its references renumbered (render/pdf/copia_objetos), but a stream
// an earlier part carried alike (a logo, a form, a font program: the same
// bytes, referring to objects alike), which is written once; then come a
// balanced page tree, an outline entry per document, the catalog (with the
// duplex preference when every document asked for it), the Info and one
// cross-reference table (render/pdf/escrita_pdf).
//
// Two ways in:
//   Junta      every part known at the start: all records are read and
//              checked against each other before anything is written.
//   a Juncao   parts appended one by one as they become ready, the target
//              open from the start:
//                  Juncao j(escreve);
//                  IniciaJuncao(j, opcoes, {paginas, documentos}, erro);
//                  for each part, in order, once it is complete:
//                      AcrescentaParte(j, {nome, fd}, erro);  // false: drop the target
//                  TerminaJuncao(j, resultado, erro);     // tree, outline, Info, table
//              The plan's pages must be known before the first part (the
//              tree's leaves are the pages' parents); its documents may be
//              -1, and the outline is then numbered after the parts. Each
//              part's record is checked as it comes (the k-th of n, one
//              stream, sides following the previous part's) and the plan
//              at the end; a part is read while it is appended and not
//              held afterwards (its descriptor stays the caller's).
//
// A part given without a descriptor (fd -1) is opened by name when it is
// read and closed after, so that a join of many parts holds one open.
//
// Memory: the offsets of the objects written, a word per page and a few
// words per document and per run of a part's free numbers; nothing grows
// with the size of the objects or of a part's cross-reference table.
#ifndef FOLIMAR_RENDER_JUNTA_H
#define FOLIMAR_RENDER_JUNTA_H

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/pdf/copia_objetos.h"
#include "render/pdf/escrita_pdf.h"
#include "render/pdf/parte.h"

// A part, open for reading (pread: its offset is not used), or -1 to be
// opened by name; its name for the messages. A part made by this run comes
// with the record the run kept for it: its /Keywords are then not read (a
// part made by another run, of --parte, is known by its /Keywords alone).
struct ParteParaJuntar {
    std::string nome;
    int fd = -1;
    const RegistroParte *registro = nullptr;
};

struct OpcoesJunta {
    InfoPdf info;  // what the Info says of the file
    // Checks that the parts are the k-th of n in order, from one stream and
    // one split, their sides contiguous from the first to the last.
    bool confere_divisao = true;
};

struct ResultadoJunta {
    long paginas = 0;
    long documentos = 0;
    // Objects that parts carried alike, written once: how many were not
    // written again, and their streams' bytes.
    long compartilhados = 0;
    uint64_t bytes_poupados = 0;
};

// Joins the parts. False, with the message ("Erro: ..."), at the first part
// refused or the first write that failed; what was written by then is to be
// dropped.
bool Junta(const std::vector<ParteParaJuntar> &partes, const OpcoesJunta &opcoes,
           const EscritaJunta &escreve, ResultadoJunta &resultado, std::string &erro);

// What the joined file will hold, known before its first part.
struct PlanoJunta {
    long paginas = 0;
    long documentos = -1;  // -1: not known before the last part
    std::string versao;    // of the header; empty: the first part's
};

// A join in progress (see above); its fields are the joiner's.
struct Juncao {
    explicit Juncao(EscritaJunta escreve) : saida(std::move(escreve)) {}
    OpcoesJunta opcoes;
    PlanoJunta plano;
    Saida saida;
    Arvore arvore;
    int64_t indice = 0;  // the outline's number; 0 until known
    bool iniciada = false, falhou = false;
    // Checked when every record was read before (Junta).
    bool registros_conferidos = false;
    int partes = 0;
    RegistroParte primeira;  // the first part's record, to check the others by
    long proximo_lado = 1;
    std::vector<DocumentoJuntado> documentos;
    std::vector<uint32_t> paginas;  // per page of the joined file: its number
    Compartilhados compartilhados;
};

bool IniciaJuncao(Juncao &j, const OpcoesJunta &opcoes, const PlanoJunta &plano, std::string &erro);
bool AcrescentaParte(Juncao &j, const ParteParaJuntar &parte, std::string &erro);
bool TerminaJuncao(Juncao &j, ResultadoJunta &resultado, std::string &erro);

// The /Title of a PDF written under `destino`: its file name without
// folder and ".pdf"; "folimar-pdf" for standard output.
std::string TituloDoPdf(const std::string &destino);

#endif
