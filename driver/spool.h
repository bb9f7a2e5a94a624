// Spool splitting. The spool is the text a report run printed: lines, page
// breaks (form feeds and SALTA_PAGINA lines) and, between jobs, job records
// ("APA" and "QTD" lines). The splitter copies one job at a time into that
// job's page file, with every page break written as a page-break line "\f\n",
// and reports what the job loop needs to choose the format file and to know
// whether another job follows.
//
// The module holds the open spool and the first-record flag for the whole run.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <folimar/utf.h>

// A spool line where --utf8 changed the text or kept bytes that are no
// UTF-8 (see LeSpoolEmUtf8): where in the job's page file its first such
// byte went, the line, and what the decoding met in it.
struct TrechoUtf8 {
    long posicao =
        0;           // in the page file (a byte the split dropped: the last one written before it)
    long linha = 0;  // of the spool, 1-based
    unsigned long trocados = 0;
    unsigned long invalidos = 0;
};

// What one split reports to the job loop.
struct Divisao {
    size_t maior_linha = 0;           // longest piece read, line feed included
    bool relatorio_numerado = false;  // the job's first text holds "PAG. "
    bool registro_job = false;        // at least one job record was read
    bool faixa_pendente = false;      // a job record ended the job ...
    int pendente_ini = 0;             // ... and gives the next job's mark range
    int pendente_fim = 0;
    std::vector<TrechoUtf8> utf8;  // the job's lines that --utf8 changed, in order
};

// Opens the spool: "-" is standard input, anything else a file name. An input
// that cannot be repositioned (a pipe) is first copied into a private
// temporary file, which disappears when the spool is closed. Clears the
// first-record flag. 0, or -1 with the message line in `msg`.
int AbreSpool(const char *nome, std::string &msg);

// --utf8: from the next AbreSpool on, the spool is read as UTF-8 and decoded
// into ISO-8859-1 on its way into a private copy (see utf2iso); what the
// decoding met is added up for the whole run. With `lugares` (--strict) the
// lines where it replaced characters or kept bytes are noted too, one entry
// a line, and each job's split gives its own (Divisao::utf8).
void LeSpoolEmUtf8(bool utf8, bool lugares = false);
utf2iso_conta ContaUtf8DoSpool();

// The longest line a spool may hold (line feed not counted): a printer's
// line is a few hundred bytes, and a spool's longest a few megabytes (a
// printer-language picture on one line). A longer one is taken for a mistake
// (a device such as /dev/zero, a binary file) before it fills the temporary
// folder: the split stops there, and so does the copy of a pipe.
constexpr size_t kLinhaDoSpoolMaxima = size_t{64} << 20;

// Copies the next job of the spool into `pagina`. With `pula_primeira` the
// job's first piece is thrown away unseen. The run's first job record sets
// `marca_ini`..`marca_fim` (the range of the job being split); a later one
// ends the job and goes to `d` as the pending range. 0; -1 when writing the
// page file failed; -2 when reading the spool failed; -3 at a line longer
// than kLinhaDoSpoolMaxima. Any failure stops the split at once. The page
// file is left open.
int DivideJob(std::FILE *pagina, bool pula_primeira, int &marca_ini, int &marca_fim, Divisao &d);

// The message line of a DivideJob failure `r`, for the spool named `spool`
// whose job went to the page file `pagina`.
std::string MensagemDeDivideJob(int r, const char *spool, const std::string &pagina);

// The five-argument form's choice for a job of four format files: 0 and 1
// for a report without "PAG. " on its first line, 2 and 3 for a numbered
// one; the first of each pair when the longest line holds 82 characters or
// fewer.
int FormatoDoJob(const Divisao &d);

// True when the read position of the spool is at its end.
bool SpoolNoFim();

// The device and inode number of the spool the last AbreSpool opened (the
// pipe itself, not its copy); false when none was opened. Kept after
// FechaSpool: the output file must not be the spool of the run.
bool OrigemDoSpool(dev_t &dispositivo, ino_t &inode);

// Closes the spool (standard input itself is left open).
void FechaSpool();
