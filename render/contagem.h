// The first pass of a run drawn in parts: the whole stream through the
// splitter alone (no parsing, no drawing), for the number of its sides and
// documents, its size and its MD5 digest. A stream that cannot be read twice
// (standard input, a pipe) is copied on the way into a file of the run's own.
#ifndef FOLIMAR_RENDER_CONTAGEM_H
#define FOLIMAR_RENDER_CONTAGEM_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "render/desenho/entrada.h"

struct Contagem {
    long lados = 0;
    long documentos = 0;
    unsigned long long tamanho = 0;
    std::string md5;   // hex
    off_t inicio = 0;  // where the stream starts in the file that is read again
    // The sides before each document, when asked for (the documents' own
    // files of --per-job are cut at documents).
    std::vector<long> inicios;
};

// Reads `entrada` to its end; with `copia` >= 0 every byte is also written
// there. False, with the message, on a read or write error.
bool ContaFluxo(Entrada &entrada, int copia, bool inicios, Contagem &c, std::string &erro);

// ContaFluxo, then `entrada` again at the stream's start: the file itself
// when `arquivo` (the input is a regular file), else the copy made on the
// way, in an unnamed file of TMPDIR.
bool ContaParaReler(Entrada &entrada, bool arquivo, bool inicios, Contagem &c, std::string &erro);

// The sides [de, ate) (0-based) of the k-th of n equal ranges of `total`.
struct Faixa {
    long de = 0, ate = 0;
};
Faixa FaixaDaParte(long total, int k, int n);

#endif
