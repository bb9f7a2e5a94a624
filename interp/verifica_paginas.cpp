// The check mode's walk over a spool's pages: every job's format loaded as
// the converter loads it, and every page read as drawing reads it, without
// drawing, each read watched for what it did to the page.

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/buffer.h"
#include "interp/comandos.h"
#include "interp/int.h"
#include "interp/int_priv.h"
#include "interp/verifica_priv.h"
#include "interp/verificacao.h"
#include "output/acentua.h"
#include "output/imp.h"
#include "page/chave.h"
#include "page/codbar.h"
#include "page/pagina.h"

namespace {

// Whether the renderer draws `conteudo` in the kind `s`: a linear kind as a
// CODBAR, a matrix one as a QRCODE or DATAMATRIX (`matricial`).
bool Codifica(Simbologia s, std::string_view conteudo, bool matricial) {
    if (matricial) {
        Matriz m;
        return MatrizDe(s, conteudo, m);
    }
    unsigned char padrao[kPadraoCodBar];
    return PadraoDe(s, conteudo, padrao) >= 0;
}

// What the reads of the spool page at hand did.
struct LeitorDaPagina {
    int encerrou = 0;             // the object whose read met the page end
    Chave chave;                  // and its finding
    std::set<long> lidas;         // where the lines delivered end, in the page file
    std::map<int, int> leitores;  // section -> the last object that read it
    // The bill's table on the side at hand: the first TABELA read there.
    int tabela = 0;  // its line, 0: none yet
    int secao_tabela = 0;
    long linhas_tabela = 0;  // the lines it read
};

// The walk over one job's pages: where it stands, and what the page at hand
// showed; the findings go to the check's `percurso`.
struct Passeio {
    Percurso &percurso;
    Interpretador &in;       // whose load the pages are read with
    AjustesPagina &ajustes;  // the page settings the load set
    int job;
    int descritor;                   // the job's page file
    long pagina = 0;                 // of the job's document, the side being read
    std::set<Chave> nesta_pagina{};  // the findings met on the spool page at hand
    LeitorDaPagina leitor{};
    std::vector<std::string> tokens{};  // of the object at hand
    Buffer rascunho{};                  // the accent step's room, from text to text
};

void Anota(Passeio &p, int linha, Tipo tipo, const std::string &chave, const std::string &detalhe) {
    auto k = std::make_tuple(linha, tipo, chave);
    if (!p.nesta_pagina.insert(k).second) return;
    Nota &n = p.percurso.notas[k];
    if (n.paginas++ == 0) {
        n.job = p.job;
        n.pagina = p.pagina;
        n.detalhe = detalhe;
    }
}

// The line that begins at `inicio` in the page file, as the reader delivers
// it (carriage returns dropped, 255 characters at most).
std::string LinhaEm(int descritor, long inicio) {
    char buf[1024];
    ssize_t n = ::pread(descritor, buf, sizeof buf, inicio);
    if (n <= 0) return "";
    std::string_view v(buf, static_cast<size_t>(n));
    if (size_t p = v.find('\n'); p != std::string_view::npos) v = v.substr(0, p);
    std::string r;
    for (char c : v)
        if (c != '\r') r += c;
    if (r.size() > static_cast<size_t>(kLinhaDados)) r.resize(kLinhaDados);
    return r;
}

// One read of a section as LeDados makes it, with what it did to the page:
// whether a read of the page's sequence ran into the page end, a section
// ended at a data line that begins with a full stop (a line the reader leaves
// unread, as it leaves the next header), or was missing or empty.
LidoDaSecao Le(Passeio &p, int objeto, int secao, std::string &campo) {
    LeitorDaPagina &leitor = p.leitor;
    Interpretador &in = p.in;
    const bool fim0 = PaginaLida(in);
    const bool numerada = secao >= 1 && secao <= kSecoes;
    const long s0 = numerada ? EstadoDaSecao(in, secao) : 0;
    const LidoDaSecao lido = LeDados(in, secao, campo);
    if (secao > kSecoes) return lido;  // said once, for the format
    if (fim0) {
        // Once a read of the page's sequence has met the page end, every read
        // of the page is empty, also that of a section found before with
        // lines left.
        if (leitor.encerrou != 0 && numerada && s0 > 0) {
            const auto &[linha, tipo, chave] = leitor.chave;
            Anota(p, linha, tipo, chave, chave);
            ++p.percurso.notas[leitor.chave].vazias;
        }
        return lido;
    }
    const std::string s = std::to_string(secao);
    switch (lido) {
        case LidoDaSecao::SemCabecalho:
            Anota(p, objeto, Tipo::SecaoFalta, s, s);
            return lido;
        case LidoDaSecao::Vazia:
            Anota(p, objeto, Tipo::SecaoVazia, s, s);
            leitor.leitores[secao] = objeto;
            return lido;
        case LidoDaSecao::Ponto: {
            leitor.leitores[secao] = objeto;
            std::string l = LinhaEm(p.descritor, PosicaoDados(in));
            int m = 0;
            if (s0 != -1 && std::sscanf(l.c_str(), ".secao %d", &m) != 1)
                Anota(p, objeto, Tipo::ConsomePonto, s, s + "\x01" + l);
            return lido;
        }
        case LidoDaSecao::Linha:
            if (numerada) leitor.leitores[secao] = objeto;
            leitor.lidas.insert(PosicaoDados(in));
            return lido;
        case LidoDaSecao::FimDaPagina:
            if (numerada) {
                leitor.leitores[secao] = objeto;
                return lido;
            }
            leitor.encerrou = objeto;
            leitor.chave = std::make_tuple(objeto, Tipo::FimDaPagina, s);
            return lido;
        case LidoDaSecao::Nada:
            if (numerada && s0 != 0) leitor.leitores[secao] = objeto;
            return lido;
    }
    return lido;
}

// Out of line: inlined into Percorre, its loop over the bytes runs short of
// registers beside the walk's own, and the check of a page costs more.
[[gnu::noinline]] void Tokens(std::string_view texto, std::vector<std::string> &tokens) {
    tokens.clear();
    SeparaTokens(texto, [&](size_t inicio, size_t fim, bool) {
        tokens.emplace_back(texto.substr(inicio, fim - inicio));
    });
}

// A barcode whose content the renderer will not draw: a CODBAR's kind
// token (an unknown or a matrix one the format's check has told of) or the
// matrix kind of a QRCODE or DATAMATRIX.
void VerificaCodigo(Passeio &p, int objeto, std::string_view tipo, bool matricial,
                    std::string_view campo) {
    const std::string conteudo(matricial ? ConteudoDoCodigo2D(campo) : ConteudoDoCodigo(campo));
    const Simbologia simbologia = SimbologiaDe(tipo);
    if (conteudo.empty() || simbologia == Simbologia::Nenhuma ||
        Matricial(simbologia) != matricial || Codifica(simbologia, conteudo, matricial))
        return;
    Anota(p, objeto, Tipo::CodigoInvalido, "",
          std::string(DescricaoDe(simbologia)) + "\x01" + conteudo);
}

// A text drawn at `x` in the fixed-pitch face, whose width its length gives:
// where its last character that is not a blank ends, held to the paper's
// width (the text as the document has it, after the accent step).
void VerificaBorda(Passeio &p, int objeto, const std::string &x, const std::string &fonte,
                   std::string_view texto) {
    if (x.starts_with('C') || !FonteFixa(fonte)) return;
    long tamanho = LeInteiro(fonte.c_str() + 1);
    // The renderer draws a size it cannot take with 10 points.
    if (tamanho <= 0 || tamanho > 1000) tamanho = 10;
    std::string desenhado(texto);
    acentua(desenhado, p.rascunho);
    const size_t fim = desenhado.find_last_not_of(' ');
    if (fim == std::string::npos) return;
    const double inicio = LeDecimal(x.c_str());
    const double chega =
        inicio + static_cast<double>(fim + 1) * kAvancoFixo * tamanho / kPontosPorPolegada;
    const DefPapel &papel = DadosDoPapel(p.ajustes.papel);
    const double largura =
        (p.ajustes.orientacao == 'p' ? papel.largura : papel.altura) / kPontosPorPolegada;
    // A hundredth of an inch: what the document's numbers can say.
    if (chega <= largura + 0.01) return;
    char medidas[96];
    std::snprintf(medidas, sizeof medidas, "%zu\x01%.2f\x01%.2f", fim + 1, chega, largura);
    Anota(p, objeto, Tipo::AlemDaBorda, "", medidas);
}

bool Branca(const char *linha) {
    for (; *linha != '\0'; ++linha)
        if (*linha != ' ' && *linha != '\t') return false;
    return true;
}

// The lines of the sections the page's objects read that no read delivered,
// blank ones aside: the page read again from its start, as the reader splits
// it, up to its end, where the next page begins as after a walk that read the
// page through.
void ContaNaoLidas(Passeio &p) {
    LeitorDaPagina &leitor = p.leitor;
    if (leitor.leitores.empty()) return;
    Interpretador &in = p.in;
    RepetePagina(in);
    std::map<int, long> nao_lidas;
    char linha[kLinhaDados + 1];
    int secao = 0;  // the section whose lines these are; 0: one no object reads
    for (;;) {
        // The reader delivers no line cut by the end of the file or a page end.
        if (readline(in, linha) == 1 || PaginaLida(in)) break;
        if (linha[0] == '.') {
            int m = 0;
            secao = std::sscanf(linha, ".secao %d", &m) == 1 && leitor.leitores.count(m) ? m : 0;
        } else if (secao != 0 && !Branca(linha) && !leitor.lidas.contains(PosicaoDados(in))) {
            ++nao_lidas[secao];
        }
    }
    for (const auto &[secao_lida, n] : nao_lidas) {
        const std::string s = std::to_string(secao_lida);
        Anota(p, leitor.leitores[secao_lida], Tipo::NaoLidas, s, s + "\x01" + std::to_string(n));
    }
}

// One side's list, as Interpreta reads it: what each command reads is its
// row's (a section, a variable, captures cut from the line read, a barcode
// kind), and what it draws counts when it is not empty.
void Percorre(Passeio &p, Lista *lista, const std::vector<int> &linhas_da_lista, Resumo &resumo) {
    // The walk's buffer, held here while the list is read: a vector of this
    // function's own is one the compiler keeps in registers.
    std::vector<std::string> tokens = std::move(p.tokens);
    LeitorDaPagina &leitor = p.leitor;
    std::string campo;
    size_t k = 0;
    for (Lista *no = lista; no != nullptr; no = no->next, ++k) {
        const int objeto = k < linhas_da_lista.size() ? linhas_da_lista[k] : 0;
        Tokens(no->text, tokens);
        if (tokens.empty() || objeto == 0) continue;
        const DefComando *def = AchaComando(tokens[0]);
        const int n = static_cast<int>(tokens.size());
        if (def == nullptr || n < def->minimo) continue;
        const int secao = TokenDe(*def, 'S');
        const int variavel = TokenDe(*def, 'V');
        const int capturas = TokenDe(*def, 'C');
        const int tipo = TokenDe(*def, 'K');
        campo.clear();
        long linhas_da_tabela = -1;
        if (def->comando == Comando::Tabela) {
            // A row per line, as many as the table has rows.
            const int s = LeInteiro(tokens[secao].c_str());
            const int linhas = LeInteiro(tokens[4].c_str());
            linhas_da_tabela = 0;
            while (linhas_da_tabela < linhas && Le(p, objeto, s, campo) == LidoDaSecao::Linha)
                ++linhas_da_tabela;
            if (leitor.tabela == 0) {
                leitor.tabela = objeto;
                leitor.secao_tabela = s;
                leitor.linhas_tabela = linhas_da_tabela;
            }
        } else if (secao != 0) {
            Le(p, objeto, LeInteiro(tokens[secao].c_str()), campo);
        } else if (variavel != 0) {
            // PAGINA and PAGINAS have a value on every side.
            if (!LeVar(p.in, tokens[variavel], campo) &&
                (tokens[variavel] == kVarPagina || tokens[variavel] == kVarPaginas))
                campo.assign(1, '1');
        }
        for (int i = capturas; capturas != 0 && i < n; ++i) {
            std::string_view nome;
            int inicio, tamanho;
            SeparaCaptura(tokens[i], nome, inicio, tamanho);
            IncluiVar(p.in, campo, nome, inicio, tamanho);
            // A spec that runs over the end takes what there is, as one that
            // captures "up to" a length means to; one that starts after the
            // end captures nothing.
            if (!campo.empty() && inicio >= 1 && tamanho >= 1 &&
                static_cast<size_t>(inicio) > campo.size())
                Anota(p, objeto, Tipo::CapturaCurta, tokens[i],
                      tokens[i] + "\x01" + std::to_string(campo.size()));
        }
        if (tipo != 0) VerificaCodigo(p, objeto, tokens[tipo], false, campo);
        if (!def->codigo.empty()) VerificaCodigo(p, objeto, def->codigo, true, campo);
        bool desenhou = def->desenho != Desenho::Nada;
        if (linhas_da_tabela >= 0) {
            desenhou = linhas_da_tabela > 0;
        } else if (desenhou && def->conteudo != 0) {
            std::string_view conteudo =
                TipoDoToken(*def, def->conteudo) == 'T' ? tokens[def->conteudo] : campo;
            if (tipo != 0) conteudo = ConteudoDoCodigo(conteudo);
            if (!def->codigo.empty()) conteudo = ConteudoDoCodigo2D(conteudo);
            desenhou = !conteudo.empty();
            if (desenhou && def->desenho == Desenho::Texto && n > 3)
                VerificaBorda(p, objeto, tokens[1], tokens[3], conteudo);
        }
        if (desenhou) ++resumo.objetos;
    }
    p.tokens = std::move(tokens);
}

// One page as a bill, its lists read in the order the conversion draws them
// (driver/folimar.cpp, ImprimePagina): the first side, the continuation
// sides its table needs, the final block on the last, the back side behind a
// side; the sides counted as written, the job's `antes` sides before them.
long PercorreConta(Passeio &p, const RegistroDeCarga &registro, bool tem_verso, long antes,
                   Resumo &resumo) {
    LeitorDaPagina &leitor = p.leitor;
    long lados = 0;
    for (int lado = 1;; ++lado) {
        leitor.tabela = 0;
        p.pagina = antes + lados + 1;
        if (lado == 1) {
            Percorre(p, p.in.carga.frente.fixos, registro.linhas[0], resumo);
            Percorre(p, p.in.carga.frente.variaveis, registro.linhas[1], resumo);
        } else {
            Percorre(p, p.in.carga.blocos.continuacao.fixos, registro.linhas[4], resumo);
            Percorre(p, p.in.carga.blocos.continuacao.variaveis, registro.linhas[5], resumo);
        }
        bool ultimo = true;
        if (p.in.carga.blocos.tabela_na_frente && leitor.tabela != 0 &&
            ContaLinhasDaSecao(p.in, leitor.secao_tabela, 1) > 0) {
            if (LinhasDaTabelaNaContinuacao(p.in) < 1) {
                const long n = ContaLinhasDaSecao(p.in, leitor.secao_tabela, LONG_MAX);
                const std::string s = std::to_string(leitor.secao_tabela);
                Anota(p, leitor.tabela, Tipo::TabelaSemLugar, s, s + "\x01" + std::to_string(n));
                // Said here; not again as lines no object reads.
                leitor.leitores.erase(leitor.secao_tabela);
            } else {
                ultimo = lado > 1 && leitor.linhas_tabela == 0;
            }
        }
        if (ultimo) {
            Percorre(p, p.in.carga.blocos.final.fixos, registro.linhas[6], resumo);
            Percorre(p, p.in.carga.blocos.final.variaveis, registro.linhas[7], resumo);
        }
        const bool verso = tem_verso && (lado == 1 || p.in.carga.blocos.continuacao_com_verso);
        if (verso) {
            p.pagina = antes + lados + 2;
            Percorre(p, p.in.carga.verso.fixos, registro.linhas[2], resumo);
            Percorre(p, p.in.carga.verso.variaveis, registro.linhas[3], resumo);
        }
        lados += tem_verso && (verso || p.ajustes.duplex) ? 2 : 1;
        if (ultimo) break;
    }
    if (p.ajustes.duplex && !tem_verso && p.in.carga.blocos.tabela_na_frente && lados % 2 == 1)
        ++lados;
    resumo.lados += lados;
    return lados;
}

}  // namespace

int VerificaPaginasDoJob(Interpretador &in, const AjustesPagina &ajustes, const char *formato,
                         const char *pagina, int descritor, int job, bool utf8,
                         std::vector<Achado> &achados, std::string_view chave) {
    const int marca_antes = MarcaDoCarregador(in);
    Verificacao v;
    std::vector<Achado> todos;
    std::string msg;
    Resumo resumo;
    // The load of the whole format reads every mark's settings; the job's
    // pages are then looked at with the settings the job's own load starts
    // from, as the conversion draws them.
    AjustesPagina do_formato_todo = ajustes;
    int r = VerificaFormato(v, do_formato_todo, formato, utf8, todos, msg, chave);
    // The format's own findings as the format alone shows them: what the
    // conclusion makes of them over a spool needs every job of it seen.
    std::vector<Achado> do_formato = todos;
    AjustesPagina do_job = ajustes;
    if (r == 0) r = VerificaJob(v, in, do_job, formato, pagina, descritor, job, resumo, msg, chave);
    ConcluiVerificacao(v, r == 0, todos);
    DefineMarcaDoCarregador(in, marca_antes);
    if (r != 0) return -1;
    for (Achado &a : do_formato)
        achados.push_back(std::move(a));
    for (size_t i = do_formato.size(); i < todos.size(); ++i)
        if (todos[i].alcance != Achado::Alcance::Spool) achados.push_back(std::move(todos[i]));
    return 0;
}

int VerificaJob(Verificacao &v, Interpretador &in, AjustesPagina &ajustes, const char *formato,
                const char *pagina, int descritor, int job, Resumo &resumo, std::string &msg,
                std::string_view chave) {
    Percurso &percurso = v.paginas;
    ++resumo.jobs;
    ++percurso.jobs_vistos;
    percurso.faixas.emplace_back(Faixa(in).inicio, Faixa(in).fim);
    Passeio p{percurso, in, ajustes, job, descritor};
    RegistroDeCarga registro;
    registro.bytes = &v.formato.bytes;
    const int r = CarregaComRegistro(in, ajustes, formato, pagina, msg, registro, descritor);
    // Lines with errors are left out and the pages read all the same, so
    // that one check tells everything; the errors are said already. The load
    // fails only when the format file or the page file cannot be read.
    if (r != 0) {
        FinalizaInterp(in);
        return -1;
    }
    // The loader leaves its last error in `msg` even when it went on; the
    // record holds them all, and the caller takes a message for a failure.
    msg.clear();
    for (int l : registro.filtradas)
        percurso.filtradas_por_job[l].push_back(job);
    if (v.formato.objetos > 0 &&
        std::all_of(std::begin(registro.linhas), std::end(registro.linhas),
                    [](const std::vector<int> &lista) { return lista.empty(); }) &&
        percurso.jobs_vazios++ == 0) {
        percurso.primeiro_vazio = job;
        percurso.faixa_do_vazio = percurso.faixas.back();
    }
    const bool verso = TemObjsfv(in) || TemObjsvv(in);
    // A finding names the page of the job's document it is on, as the PDF
    // numbers them: a spool page is a bill of one or more sides, each with
    // its back side when the format has one.
    long lados_do_job = 0;
    for (int lida = PrimeiraPagina(in); lida == 0; lida = ProximaPagina(in)) {
        ++resumo.paginas;
        p.nesta_pagina.clear();
        p.leitor = LeitorDaPagina{};
        // The bill's unread lines are told at its first side.
        const long lados = PercorreConta(p, registro, verso, lados_do_job, resumo);
        // The page's bill, read as the conversion reads it (before the
        // unread lines are looked for, which reads the page again).
        const std::string conta = chave.empty() ? "" : ChaveDoValor(ValorDaVariavel(in, chave));
        p.pagina = lados_do_job + 1;
        ContaNaoLidas(p);
        lados_do_job += lados;
        // The findings first met on this page name its bill, as the
        // conversion will name it.
        if (!chave.empty()) {
            for (const auto &k : p.nesta_pagina) {
                Nota &n = percurso.notas[k];
                if (n.paginas == 1 && n.job == job && !n.tem_conta) {
                    n.conta = conta;
                    n.tem_conta = true;
                }
            }
        }
    }
    // A failed read ends the pages as the end of the file would.
    const bool falhou = ErroNaLeituraDosDados(in) != 0;
    FinalizaInterp(in);
    if (falhou) {
        msg = std::string("Erro na leitura do arquivo [") + pagina + "]\n";
        return -1;
    }
    return 0;
}
