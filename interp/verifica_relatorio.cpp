// The check mode's findings: written where the check was told to write them,
// the pages' findings told once per object and kind over every job, and the
// findings that need every job seen.

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/lugar.h"
#include "interp/comandos.h"
#include "interp/verifica_priv.h"
#include "interp/verificacao.h"

// Turns what a check gathered over its jobs into finished findings, appended to the vector the
// caller passes. ConcluiVerificacao walks the notes in key order and hands each to ReportaNota,
// which builds the sentence for its kind and writes it through Aviso and Acha. A finding's scope
// is set afterwards on the last element, so DefineAlcance has to follow its Acha or Aviso
// directly. The final steps compare the lines dropped by the mark ranges with the number of jobs
// seen, and may rewrite findings already in the vector.
void Acha(Relato &r, int fisica, int coluna, bool erro, std::string texto) {
    // The scope is left at its default, Formato, until DefineAlcance changes it.
    r.achados.push_back({r.arquivo, fisica, coluna, erro, std::move(texto)});
}

void Aviso(Relato &r, const Linha &l, int token, std::string texto) {
    // Only the upper bound is checked, so `token` must not be negative; a line without tokens
    // gives column 1.
    int coluna = token < static_cast<int>(l.tokens.size()) ? l.tokens[token].coluna : 1;
    Acha(r, l.fisica, coluna, false, std::move(texto));
}

void DefineAlcance(Relato &r, Achado::Alcance a) {
    // Needs at least one finding in the vector, since back() of an empty one is undefined.
    r.achados.back().alcance = a;
}

namespace {

// The bill's key is passed only when the note has one; otherwise the place is named by job and
// page.
std::string Onde(const Nota &n) {
    std::string s = n.paginas == 1 ? "em 1 pagina" : "em " + std::to_string(n.paginas) + " paginas";
    return s + " (a primeira: " + NomeDoLugar({n.job, n.pagina, n.tem_conta ? &n.conta : nullptr}) +
           ")";
}

// Cuts at the first byte 1 only, so the second half may hold further parts and be split again.
// Without a separator the whole detail is the first part and the second is empty.
std::pair<std::string, std::string> Partes(const std::string &detalhe) {
    size_t p = detalhe.find('\x01');
    if (p == std::string::npos) return {detalhe, ""};
    return {detalhe.substr(0, p), detalhe.substr(p + 1)};
}

void ReportaNota(Relato &r, const FormatoLido &lido, int linha, Tipo tipo, const Nota &n) {
    const Linha &l = lido.linhas[static_cast<size_t>(linha - 1)];
    const std::string &cmd = l.tokens[0].texto;
    auto [a, b] = Partes(n.detalhe);
    const std::string vazias =
        n.vazias == 0   ? ""
        : n.vazias == 1 ? "; 1 leitura seguinte fica vazia"
                        : "; " + std::to_string(n.vazias) + " leituras seguintes ficam vazias";
    std::string t;
    // Token 0 puts the warning at the command; a kind that can point closer changes it below.
    int token = 0;
    switch (tipo) {
        case Tipo::SecaoFalta:
            t = cmd + " le a secao " + a + ", que falta " + Onde(n) +
                ": a busca vai ate o fim da pagina" + vazias;
            break;
        case Tipo::SecaoVazia:
            t = cmd + " le a secao " + a + ", que esta vazia " + Onde(n) +
                ": o cabecalho e seguido do fim da pagina";
            break;
        case Tipo::ConsomePonto:
            t = cmd + " le a secao " + a + " ate a linha [" + b +
                "], que comeca com ponto e por isso encerra a secao, " + Onde(n);
            break;
        case Tipo::FimDaPagina:
            t = cmd + " le alem do fim da pagina " + Onde(n) + vazias;
            break;
        // The count in `b` is told with the one page named beside it, so Onde is not used; the
        // number of pages is added only when there are several.
        case Tipo::TabelaSemLugar:
            t = cmd + " le a secao " + a + ": " + b +
                (b == "1" ? " linha sem lugar" : " linhas sem lugar") + " (" +
                NomeDoLugar({n.job, n.pagina}) + ")" +
                (n.paginas > 1 ? "; linhas sem lugar em " + std::to_string(n.paginas) + " paginas"
                               : "") +
                ": a tabela nao tem mais linhas e o formato nao tem bloco " +
                std::string(NomeDe(Comando::Continuacao)) + " com " +
                std::string(NomeDe(Comando::Tabela)) + " para as seguintes";
            break;
        case Tipo::CapturaCurta:
            t = cmd + " " + a + " comeca depois do fim da linha capturada (" + b +
                (b == "1" ? " caractere) " : " caracteres) ") + Onde(n) + "; a variavel sai vazia";
            // The search skips the first two tokens and does not stop at a match, so the last
            // equal token wins. With no match the column stays at the command.
            for (size_t i = 2; i < l.tokens.size(); ++i)
                if (l.tokens[i].texto == a) token = static_cast<int>(i);
            break;
        case Tipo::CodigoInvalido:
            t = cmd + ": [" + b + "] nao se codifica em " + a + " " + Onde(n);
            break;
        // The braces are required: the names bound here could not be jumped over by the later case
        // label. A detail of 90, 8.5 and 8.27 splits into a = 90 and b = the rest, which splits
        // again into chega = 8.5 and largura = 8.27. The line must have at least four tokens.
        case Tipo::AlemDaBorda: {
            // The detail: characters, where they end, the paper's width.
            auto [chega, largura] = Partes(b);
            t = cmd + ": o texto de " + a + " caracteres em " + l.tokens[3].texto +
                " passa da borda direita do papel (vai a " + chega + " pol, o papel tem " +
                largura + " pol) " + Onde(n);
            token = 1;
            break;
        }
        case Tipo::NaoLidas:
            // At the last object that reads the section: the table's row.
            t = "secao " + a + ": " + b + (b == "1" ? " linha nao lida" : " linhas nao lidas") +
                " (" + NomeDoLugar({n.job, n.pagina, n.tem_conta ? &n.conta : nullptr}) + ")" +
                (n.paginas > 1 ? "; linhas nao lidas em " + std::to_string(n.paginas) + " paginas"
                               : "") +
                "; o " + cmd + " e o ultimo objeto que le a secao";
            break;
    }
    Aviso(r, l, token, t);
    DefineAlcance(r, Achado::Alcance::Paginas);
}

}  // namespace

// Call it after the last job, with the same vector the format check filled and its order
// unchanged: `erros_de_carga` and `aviso` are indexes into it.
void ConcluiVerificacao(Verificacao &v, bool com_spool, std::vector<Achado> &achados) {
    const FormatoLido &lido = v.formato;
    const Percurso &visto = v.paginas;
    Relato r{lido.arquivo, achados};
    const std::string marca(NomeDe(Comando::Marca));
    // The map's order sorts the findings by line, then by kind as the enum lists them, then by
    // detail.
    for (const auto &[k, n] : visto.notas)
        ReportaNota(r, lido, std::get<0>(k), std::get<1>(k), n);
    if (com_spool && visto.jobs_vazios > 0) {
        const auto [ini, fim] = visto.faixa_do_vazio;
        // Line and column 0 mark a finding about the file as a whole.
        achados.push_back(
            {lido.arquivo, 0, 0, false,
             "nenhum objeto do formato entra em " +
                 (visto.jobs_vazios == 1 ? std::string("1 job")
                                         : std::to_string(visto.jobs_vazios) + " jobs") +
                 " do spool (o primeiro: job " + std::to_string(visto.primeiro_vazio) + ", faixa " +
                 std::to_string(ini) + "-" + std::to_string(fim) +
                 "): a faixa de marcas deixa todas as linhas de fora e as paginas saem em branco" +
                 (lido.blocos.empty() ? "; sem " + marca + " no arquivo, a marca e 0, fora da faixa"
                                      : "")});
        achados.back().alcance = Achado::Alcance::Paginas;
    }
    if (com_spool && visto.jobs_vistos > 0) {
        // A conversion of this spool never loads a line that every job's mark
        // range drops, so an error there does not stop it.
        for (auto [indice, linha] : lido.erros_de_carga) {
            auto f = visto.filtradas_por_job.find(linha);
            // No entry means no job dropped the line. With 3 jobs seen, a list of 2 leaves the
            // error standing and a list of 3 softens it. The test counts entries, so each job must
            // be listed once.
            if (f == visto.filtradas_por_job.end() ||
                static_cast<int>(f->second.size()) < visto.jobs_vistos)
                continue;
            achados[indice].erro = false;
            achados[indice].texto += "; nenhum job deste spool usa a linha";
        }
        for (const Bloco &b : lido.blocos) {
            // `linha` is an index while the map is keyed by the loader's count, hence the + 1.
            auto f = visto.filtradas_por_job.find(b.linha + 1);
            if (f == visto.filtradas_por_job.end() ||
                static_cast<int>(f->second.size()) < visto.jobs_vistos)
                continue;
            std::string lista;
            // Lists each range once, in the order first seen: 1-10, 1-10, 20-30 gives "1-10,
            // 20-30". The find looks only before j, so reaching begin() + j means the range is
            // new.
            for (size_t j = 0; j < visto.faixas.size(); ++j)
                if (std::find(visto.faixas.begin(), visto.faixas.begin() + j, visto.faixas[j]) ==
                    visto.faixas.begin() + j)
                    lista += (lista.empty() ? "" : ", ") + std::to_string(visto.faixas[j].first) +
                             "-" + std::to_string(visto.faixas[j].second);
            const std::string texto = "o bloco " + marca + " " + std::to_string(b.marca) +
                                      " nao e usado por nenhum job do spool (faixas " + lista + ")";
            // What the spool shows replaces what the format file alone suggested.
            if (b.aviso != SIZE_MAX) {
                // The earlier warning keeps its position, line and scope; only its column and text
                // change.
                achados[b.aviso].coluna = 1;
                achados[b.aviso].texto = texto;
            } else {
                Aviso(r, lido.linhas[static_cast<size_t>(b.linha)], 0, texto);
                DefineAlcance(r, Achado::Alcance::Spool);
            }
        }
    }
    // Must come last: `lido`, `visto` and the file name inside `r` all refer into `v`.
    v = Verificacao{};
}
