// folimar-pdf: renders a folimar output stream to PDF and PNG.
#ifndef FOLIMAR_RENDER_FOLIMAR_PDF_H
#define FOLIMAR_RENDER_FOLIMAR_PDF_H

#include <climits>
#include <string>

#include "render/desenho/entrada.h"
#include "render/opcoes.h"
#include "render/pdf/parte.h"

// The whole run; returns the exit status (0, or 255 on any error).
int ExecutaFolimarPdf(int argc, char **argv);

// The share of the stream one process draws: a part of --parte, or of a
// worker of --jobs.
struct ParteDoFluxo {
    // k, n, the sides (1-based) and the stream; the run adds the documents.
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
};

// What a worker hands back to the run.
struct FimDaParte {
    long lados = 0, arquivos = 0;
    long controles = 0, excedentes = 0;  // the stream's own warnings, counted
    bool sobra = false;
    std::string erro;  // empty when the worker's share was drawn
};

// One process's drawing of the stream `entrada` (at its start), the whole of
// it or `parte`; `fim`, for a worker, receives its counts and its message
// (nothing is then written). Returns the exit status.
int DesenhaFluxo(const Opcoes &o, Entrada &entrada, const ParteDoFluxo *parte, FimDaParte *fim);

// The warnings of the stream as a whole, once its end was read.
void AvisosDoFluxo(long controles, long excedentes, bool sobra);

#endif
