// The single-stream pipeline: one process reading the stream (the splitter
// and the document parser on a thread of their own) and drawing its sides on
// the PDF and the PNG images, the whole stream or a share of it (a part of
// --parte, a worker's range of --jobs).
#ifndef FOLIMAR_RENDER_FLUXO_H
#define FOLIMAR_RENDER_FLUXO_H

#include <climits>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "render/contagem.h"
#include "render/desenho/entrada.h"
#include "render/opcoes.h"
#include "render/pdf/parte.h"

// The share of the stream one process draws: a part of --parte, or of a
// worker of --jobs.
struct ParteDoFluxo {
    // k, n, the sides (1-based) and the stream; the documents are added
    // once drawn (a part of --parte writes the record into its PDF, a
    // worker's stays with the run).
    RegistroParte registro;
    long de = 0, ate = LONG_MAX;  // the sides drawn, 0-based [de, ate)
    bool ultima = true;           // the part reads on to the end of the stream
    // A worker's: its part file (made by the run, read back by it; -1 none),
    // and the stream's own warnings left to the run (FimDaParte).
    int descritor = -1;
    bool trabalhador = false;
    // A worker's: where it counts the sides it drew, in memory the run
    // shares with it for its progress (null: not counted).
    long *feitos = nullptr;
    // A worker started by the run's first pass at its cut: where it starts
    // (the splitter as the pass left it; null: the stream's start), where
    // its range ends as the pass finds it (in memory the run shares: -1
    // until found, LONG_MAX for the last range; null: `ate` and `ultima`),
    // and its reading of the stream (blocks of the input file, or of the
    // run's copy of standard input as it grows; empty: the Entrada).
    const Retrato *inicio = nullptr;
    const long *ate_achado = nullptr;
    std::function<bool(std::string_view &bloco, std::string &erro)> le;
};

// What a worker hands back to the run.
struct FimDaParte {
    long lados = 0, arquivos = 0;
    long controles = 0, excedentes = 0;  // the stream's own warnings, counted
    bool sobra = false;
    std::string erro;    // empty when the worker's share was drawn
    std::string indice;  // --per-key: the index lines of the worker's files
    // The documents whose sides it drew on its part, for the part's record.
    std::vector<DocumentoDaParte> documentos;
};

// One process's drawing of the stream `entrada` (at its start), the whole of
// it or `parte`; `fim`, for a worker, receives its counts and its message
// (nothing is then written). Returns the exit status.
int DesenhaFluxo(const Opcoes &o, Entrada &entrada, const ParteDoFluxo *parte, FimDaParte *fim);

// The warnings of the stream as a whole, once its end was read.
void AvisosDoFluxo(long controles, long excedentes, bool sobra);

// --parte K/N: the stream counted first (and kept, when it cannot be read
// twice), then the part's sides drawn into a part PDF. Returns the exit
// status.
int DesenhaParte(Opcoes &o, Entrada &entrada);

#endif
