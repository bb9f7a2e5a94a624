// What the files of the check mode share: the format file as the check read
// it (verifica_formato.cpp), what the pages showed over the jobs
// (verifica_paginas.cpp) and the findings being written
// (verifica_relatorio.cpp). Each file owns its part and the others read it
// through these functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "interp/verificacao.h"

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

// The format file, from VerificaFormato to ConcluiVerificacao.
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
const FormatoLido &Formato();
void EsqueceFormato();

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
const Percurso &Paginas();
void EsquecePaginas();

// The findings: Acha and Aviso append to the list given here (null: none).
void ReportaEm(std::vector<Achado> *achados);
size_t NumeroDeAchados();
void Acha(int fisica, int coluna, bool erro, std::string texto);
// A warning at the column of `token` of `l` (its first column when there is
// no such token).
void Aviso(const Linha &l, int token, std::string texto);
// What the last finding is about.
void DefineAlcance(Achado::Alcance a);
