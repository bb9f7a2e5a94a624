// The check mode of the form interpreter: what a format file says, looked
// over with the loader itself, and what it reads from the pages of a spool,
// found by reading them as drawing would, without drawing.
//
// What a check learns of one format file (its lines, their columns, the
// findings gathered over the jobs) is a `Verificacao`, which its caller
// makes and hands to VerificaFormato, to VerificaJob for each job and to
// ConcluiVerificacao; the module keeps nothing between calls, so two checks
// may be held at once. Its files: verifica_formato.cpp,
// verifica_paginas.cpp, verifica_codificacao.cpp, verifica_relatorio.cpp
// (the header is named after the mode: driver/verifica.h is the run of
// --check that calls it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <folimar/utf.h>

#include "output/imp.h"

struct Interpretador;

// One finding: a place in a file and a one-line text.
struct Achado {
    std::string arquivo;
    int linha = 0;      // physical line, blank and comment lines counted; 0: the file as a whole
    int coluna = 0;     // 1 for the first byte of the line (character, read as UTF-8)
    bool erro = false;  // a conversion with this format fails; else a warning
    std::string texto;
    // What the finding is about, for a conversion with --strict, which says
    // the check's findings as it goes: the format file (said once for the
    // run), a job's pages (the text names the job and page; said for its
    // job), or the spool as a whole (a finding that needs every job seen,
    // which a conversion cannot say).
    enum class Alcance { Formato, Paginas, Spool } alcance = Alcance::Formato;
};

// What the pages walked held.
struct Resumo {
    int jobs = 0;
    long paginas = 0;
    long lados = 0;
    long objetos = 0;  // objects that put something on a page side
};

// A token of a format line with where it stands, split by the loader's rules
// (a test holds this to SeparaArgs).
struct Token {
    std::string texto;
    int coluna = 0;  // of its first byte (of the opening quote when quoted)
    bool citado = false;
    char fim = 0;  // what ended it: '"' or a separator
};

// ---- What one check holds ----------------------------------------------------

// A line that holds a token, in the loader's count (index + 1).
struct Linha {
    int fisica = 0;
    std::vector<Token> tokens;
};

// A MARCA line of the format file.
struct Bloco {
    int linha;  // index into the lines of its MARCA line
    int marca;
    size_t aviso = SIZE_MAX;  // its warning of a mark below 1, an index into the findings
};

// The format file as the check read it.
struct FormatoLido {
    std::string arquivo;
    std::vector<Linha> linhas;
    // Its own bytes, read once through the buffered reader as the loader
    // reads them (a failed read told apart from the end of the file); every
    // load of the check is handed them.
    std::string bytes;
    std::vector<Bloco> blocos;
    // Loader errors found: where in the findings, and the loader's line.
    std::vector<std::pair<size_t, int>> erros_de_carga;
    size_t objetos = 0;  // objects of the load without a mark range
};

// A kind of finding on the pages, gathered per object over every page.
enum class Tipo {
    SecaoFalta,      // the header is not on the page: the field is empty
    SecaoVazia,      // the header is there, and the page ends right after it
    ConsomePonto,    // a section ends at a data line that begins with "."
    FimDaPagina,     // a read of section 0 met the page end, and later reads came out empty
    CapturaCurta,    // a capture spec that starts beyond the line's end
    CodigoInvalido,  // a barcode the kind cannot encode
    NaoLidas,        // lines of a section that no object reads (a table longer than its rows)
    TabelaSemLugar,  // a TABELA's lines beyond its rows, with no continuation side to take them
    AlemDaBorda,     // a text of the fixed-pitch face that ends past the paper's right edge
};

struct Nota {
    long paginas = 0;
    int job = 0;
    long pagina = 0;
    std::string conta;  // the bill's key of that page (folimar --chave)
    bool tem_conta = false;
    std::string detalhe;
    long vazias = 0;  // reads left empty after this object ended the page
};

// Key of a finding: the object's line (loader count), the kind, and a detail
// (section, spec) that tells two findings of one object apart.
using Chave = std::tuple<int, Tipo, std::string>;

// What the jobs' pages showed.
struct Percurso {
    std::map<Chave, Nota> notas;
    std::map<int, std::vector<int>> filtradas_por_job;  // loader count -> jobs that dropped it
    int jobs_vistos = 0;
    std::vector<std::pair<int, int>> faixas;  // of the jobs seen
    // A job whose mark range leaves out every object of the format file gets
    // an empty document: how many did, and the first.
    int jobs_vazios = 0;
    int primeiro_vazio = 0;
    std::pair<int, int> faixa_do_vazio;  // its mark range
};

// The check of one format file, from VerificaFormato to ConcluiVerificacao.
struct Verificacao {
    FormatoLido formato;
    Percurso paginas;
};

// Loads the format file with the loader, every error noted and the load going
// on past it, and looks its lines over; `v` begins afresh. 0, or -1 when the
// file cannot be read (the message, as the converter writes it, in `msg`).
// `chave`, the variable of folimar --chave (empty: none), is read by the
// conversion itself: its capture is used. The loads of the check, here and
// in VerificaJob, set the page settings `ajustes` as a conversion's loads
// set them, and the pages are measured against them.
int VerificaFormato(Verificacao &v, AjustesPagina &ajustes, const char *formato, bool utf8,
                    std::vector<Achado> &achados, std::string &msg, std::string_view chave = {});

// One job of the spool, split into the page file `pagina` (read through a
// copy of `descritor`, from its start) and with its mark
// range set: the format loaded by `in` as the converter loads it, and every
// page read as drawing reads it. 0, or -1 when the format file or the page file cannot
// be read (the converter's message in `msg`). With the variable `chave` of
// folimar --chave, every page's findings also name the page's bill.
int VerificaJob(Verificacao &v, Interpretador &in, AjustesPagina &ajustes, const char *formato,
                const char *pagina, int descritor, int job, Resumo &resumo, std::string &msg,
                std::string_view chave = {});

// The findings of the jobs, one per object and kind however many pages had
// it, and those that need every job seen. `v` is left empty.
void ConcluiVerificacao(Verificacao &v, bool com_spool, std::vector<Achado> &achados);

// --strict: the findings of the check mode for one job of a conversion, the
// job split into `pagina` as VerificaJob takes it: those of the format file
// as the format alone shows them, and those of the job's pages; none of the
// spool as a whole. The loader's mark is left as it was, so the conversion's
// own load of the job sees what it would without the check. `in` is the
// conversion's interpreter and `ajustes` its page settings as the job's load
// will find them: the check's loads set copies of them, so that a paper or
// an orientation the format sets in marks the job leaves out does not reach
// the job's document. The check is its own, begun and ended here. 0, or -1
// when a file cannot be read (the conversion says so itself).
int VerificaPaginasDoJob(Interpretador &in, const AjustesPagina &ajustes, const char *formato,
                         const char *pagina, int descritor, int job, bool utf8,
                         std::vector<Achado> &achados, std::string_view chave = {});

// The same over a file read in pieces, so that a spool of any size is looked
// at without being held: VarreCodificacao for every piece (`fim` for the
// last), then ConcluiCodificacao.
struct Codificacao {
    utf2iso_conta conta{};
    std::string resto;  // a sequence cut by the end of a piece
    bool inicio = true;
    // Columns count characters, not bytes: the file is read as UTF-8
    // (--utf8), and an editor shows a sequence as one character.
    bool caracteres = false;
    int linha = 1, coluna = 1;              // where the next byte stands
    int linha_seq = 0, coluna_seq = 0;      // the first multi-byte sequence
    int linha_troca = 0, coluna_troca = 0;  // the first character above U+00FF
    int linha_inv = 0, coluna_inv = 0;      // the first byte that is no UTF-8
};
void VarreCodificacao(Codificacao &c, std::string_view pedaco, bool fim);
void ConcluiCodificacao(const Codificacao &c, const std::string &arquivo, bool utf8,
                        std::vector<Achado> &achados, bool com_lugar);

// The bytes of a file, for UTF-8 (without --utf8) or bytes that are no
// UTF-8 (with it); `com_lugar` gives the line and column of the first.
void VerificaCodificacao(const std::string &arquivo, std::string_view bytes, bool utf8,
                         std::vector<Achado> &achados, bool com_lugar);

// The nearest command of the format language to `token`, or empty when none
// is near enough to be meant.
std::string ComandoMaisProximo(std::string_view token);

// The tokens of `texto` with their columns (a line's first byte at
// `coluna_base` + 1).
void SeparaComPosicoes(std::string_view texto, int coluna_base, std::vector<Token> &tokens);
