// What the files of the check mode share besides the check itself
// (interp/verificacao.h): where the findings of a step are written
// (verifica_relatorio.cpp).
#pragma once

#include <string>
#include <vector>

#include "interp/verificacao.h"

// Where the findings of one step of a check go: appended to `achados`, each
// naming the format file.
struct Relato {
    const std::string &arquivo;
    std::vector<Achado> &achados;
};

void Acha(Relato &r, int fisica, int coluna, bool erro, std::string texto);
// A warning at the column of `token` of `l` (its first column when there is
// no such token).
void Aviso(Relato &r, const Linha &l, int token, std::string texto);
// What the last finding is about.
void DefineAlcance(Relato &r, Achado::Alcance a);
