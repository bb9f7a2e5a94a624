// The first pass of a run drawn in parts: the whole stream through the
// splitter alone (no parsing, no drawing), for the number of its sides and
// documents, its size and its MD5 digest. A stream that cannot be read twice
// (standard input, a pipe) is copied on the way into a file of the run's own.
#ifndef FOLIMAR_RENDER_CONTAGEM_H
#define FOLIMAR_RENDER_CONTAGEM_H

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/desenho/divisor.h"
#include "render/desenho/entrada.h"
#include "render/entrega.h"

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

// Where a worker of a run in processes starts reading: the splitter as the
// first pass left it before the block of the stream in which the document
// holding the worker's first side began, so that the worker splits none of
// the stream before that block, and starts with the printer state and the
// document and side numbers one process would have there.
struct Retrato {
    Divisor divisor;
    off_t posicao = 0;     // the block's offset in the file read
    long documentos = 0;   // documents begun before the block
    long lados = 0;        // sides before the first document begun in the block
    bool no_meio = false;  // the block may start inside an earlier document, whose
                           // bytes up to the next declaration are no worker's
    // --per-key: the bills named before the worker's first document.
    std::shared_ptr<const Nomeacao> nomeacao;
};

// How the first pass of a run in processes cuts the stream: a cut at every
// `passo` bytes (growing from `primeiro` by doubles when that is less), at
// most `maximo` cuts; with `por_documento`, each at the next document that
// starts.
struct PlanoDeCortes {
    unsigned long long passo = 0;
    unsigned long long primeiro = 0;
    long maximo = 0;
    bool por_documento = false;
    // --per-key: the run's naming of bills at the stream's start; the pass
    // names every bill as the drawing does, and gives each cut's worker the
    // naming as it stood at the cut (Retrato::nomeacao).
    std::shared_ptr<const Nomeacao> nomeacao;
};

// The first sides of the ranges after the first, as the first pass finds
// them: a cut at the byte offset b of the stream is the side after the one
// at hand there, so a worker reading up to b knows that it reads no byte of
// the next range. Called with the cut's side and where its worker starts,
// at most once for every side, in increasing order; the pass goes on.
using Corta = std::function<void(long lado, const Retrato &inicio)>;
// Called after every block: the offset in the file read up to which the pass
// split the stream (every cut before it was given to Corta).
using Avanca = std::function<void(off_t dividido)>;

// The first pass of a run in processes: ContaFluxo without the digest (the
// run keeps its own plan), cutting the stream as it goes. `entrada` is
// counted from where it stands; positions are offsets in the file read (the
// input file or, with `copia` >= 0, the copy made on the way, which then
// starts at offset 0 and is written by a thread of its own).
bool ContaCortando(Entrada &entrada, int copia, const PlanoDeCortes &plano, const Corta &corta,
                   const Avanca &avanca, Contagem &c, std::string &erro);

// The sides [de, ate) (0-based) of the k-th of n equal ranges of `total`.
struct Faixa {
    long de = 0, ate = 0;
};
Faixa FaixaDaParte(long total, int k, int n);

#endif
