// The bill: one page of the page file on its first side and on the
// continuation sides its table's lines need. The table's section is read on
// from side to side (nothing repositions the reader within a page), so each
// continuation side's table takes the lines after the last one drawn.

#include <algorithm>
#include <climits>

#include "interp/int.h"
#include "interp/int_priv.h"

void NotaTabelaDoLado(Interpretador &in, int secao, long lidas) {
    EstadoDaConta &conta = in.conta;
    if (conta.tabela.desenhada) return;
    conta.tabela = {true, secao, lidas};
}

void IniciaConta(Interpretador &in) {
    EstadoDaConta &conta = in.conta;
    conta = EstadoDaConta{};
    if (!in.carga.blocos.tabela_na_frente) {
        conta.lados = 1;
        return;
    }
    // The sides are counted beforehand only for a format that shows them.
    if (!MostraPaginas(in)) return;
    const long linhas = LinhasDaTabelaDaPagina(in);
    const long primeira = LinhasDaTabelaNaFrente(in);
    const long seguintes = LinhasDaTabelaNaContinuacao(in);
    conta.lados = 1;
    if (linhas > primeira && seguintes > 0)
        conta.lados += static_cast<int>(
            std::min<long>((linhas - primeira + seguintes - 1) / seguintes, INT_MAX - 1));
}

bool UltimoLadoDaConta(Interpretador &in) {
    if (!in.carga.blocos.tabela_na_frente) return true;
    EstadoDaConta &conta = in.conta;
    const EstadoDaConta::TabelaDoLado &t = conta.tabela;
    bool ultimo = true;
    if (t.desenhada && ContaLinhasDaSecao(in, t.secao, 1) > 0) {
        if (LinhasDaTabelaNaContinuacao(in) < 1) {
            // Nowhere to go: the rest of the table is lost, and said so.
            conta.sem_lugar = ContaLinhasDaSecao(in, t.secao, LONG_MAX);
        } else {
            // A continuation side that took no line would be followed by
            // another just the same.
            ultimo = (conta.lado > 1 && t.lidas == 0) || conta.lado == INT_MAX;
        }
    }
    if (ultimo && conta.lados == 0) conta.lados = conta.lado;
    return ultimo;
}

void ProximoLadoDaConta(Interpretador &in) {
    ++in.conta.lado;
    in.conta.tabela = EstadoDaConta::TabelaDoLado{};
}

int LadoDaConta(const Interpretador &in) {
    return in.conta.lado;
}

int LadosDaConta(const Interpretador &in) {
    return in.conta.lados;
}

long LinhasSemLugar(const Interpretador &in) {
    return in.conta.sem_lugar;
}
