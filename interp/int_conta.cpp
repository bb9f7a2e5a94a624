// The bill: one page of the page file on its first side and on the
// continuation sides its table's lines need. The table's section is read on
// from side to side (nothing repositions the reader within a page), so each
// continuation side's table takes the lines after the last one drawn.

#include <algorithm>
#include <climits>

#include "interp/int.h"
#include "interp/int_priv.h"

namespace {

struct TabelaDoLado {
    bool desenhada = false;
    int secao = 0;
    long lidas = 0;
};

struct EstadoDaConta {
    int lado = 1;
    int lados = 0;  // 0: not known yet
    TabelaDoLado tabela;
    long sem_lugar = 0;
};
EstadoDaConta conta;

}  // namespace

void NotaTabelaDoLado(int secao, long lidas) {
    if (conta.tabela.desenhada) return;
    conta.tabela = {true, secao, lidas};
}

void IniciaConta() {
    conta = EstadoDaConta{};
    if (!objs_conta.tabela_na_frente) {
        conta.lados = 1;
        return;
    }
    // The sides are counted beforehand only for a format that shows them.
    if (!MostraPaginas()) return;
    const long linhas = LinhasDaTabelaDaPagina();
    const long primeira = LinhasDaTabelaNaFrente();
    const long seguintes = LinhasDaTabelaNaContinuacao();
    conta.lados = 1;
    if (linhas > primeira && seguintes > 0)
        conta.lados += static_cast<int>(
            std::min<long>((linhas - primeira + seguintes - 1) / seguintes, INT_MAX - 1));
}

bool UltimoLadoDaConta() {
    if (!objs_conta.tabela_na_frente) return true;
    const TabelaDoLado &t = conta.tabela;
    bool ultimo = true;
    if (t.desenhada && ContaLinhasDaSecao(t.secao, 1) > 0) {
        if (LinhasDaTabelaNaContinuacao() < 1) {
            // Nowhere to go: the rest of the table is lost, and said so.
            conta.sem_lugar = ContaLinhasDaSecao(t.secao, LONG_MAX);
        } else {
            // A continuation side that took no line would be followed by
            // another just the same.
            ultimo = (conta.lado > 1 && t.lidas == 0) || conta.lado == INT_MAX;
        }
    }
    if (ultimo && conta.lados == 0) conta.lados = conta.lado;
    return ultimo;
}

void ProximoLadoDaConta() {
    ++conta.lado;
    conta.tabela = TabelaDoLado{};
}

int LadoDaConta() {
    return conta.lado;
}

int LadosDaConta() {
    return conta.lados;
}

long LinhasSemLugar() {
    return conta.sem_lugar;
}
