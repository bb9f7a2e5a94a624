// The page interpreter: draws one object list for the current page.
//
// The list is walked three times so that, within one list, rectangles come
// first, then images, then everything else in list order. Data is read only
// in the last pass, in list order, which is the order in which the sections
// of the page are consumed.

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "interp/comandos.h"
#include "interp/int.h"
#include "interp/int_priv.h"
#include "output/imp.h"
#include "output/md5.h"
#include "page/pagina.h"

namespace {

void Prepara(ObjetoPreparado &obj, const char *texto) {
    obj.texto.assign(texto);
    obj.tokens.clear();
    obj.decimais.clear();
    obj.inteiros.clear();
    SeparaTokens(obj.texto, [&](size_t inicio, size_t fim, bool) {
        const std::string &token = obj.tokens.emplace_back(obj.texto, inicio, fim - inicio);
        obj.decimais.push_back(LeDecimal(token.c_str()));
        obj.inteiros.push_back(LeInteiro(token.c_str()));
    });
    // A line without the tokens its command uses (only the editing interface
    // can store one) is not drawn, and an unknown command draws nothing.
    const DefComando *def = obj.tokens.empty() ? nullptr : AchaComando(obj.tokens[0]);
    const bool completo = def != nullptr && static_cast<int>(obj.tokens.size()) >= def->minimo;
    obj.comando = completo ? def->comando : Comando::Texto;
    obj.passo = completo ? def->passo : -1;
    obj.recortes.clear();
    if (completo && obj.comando == Comando::Captura) {
        for (size_t i = 2; i < obj.tokens.size(); ++i) {
            std::string_view nome;
            ObjetoPreparado::Recorte recorte;
            SeparaCaptura(obj.tokens[i], nome, recorte.inicio, recorte.tamanho);
            recorte.tamanho_nome = nome.size();
            obj.recortes.push_back(recorte);
        }
    }
}

// Whether the object reads the variable `nome`.
bool LeAVariavel(const ObjetoPreparado &o, std::string_view nome) {
    switch (o.comando) {
        case Comando::Mostra:
        case Comando::CodBar2:
            return o.tokens[5] == nome;
        case Comando::Md5V:
            for (int i = 0; i < 6; ++i)
                if (o.tokens[static_cast<size_t>(6 + 2 * i)] == nome) return true;
            return false;
        default:
            return false;
    }
}

// A variable's value: the one captured on the page, else the bill's side
// (PAGINA) or its sides (PAGINAS).
void Variavel(Interpretador &in, std::string_view nome, std::string &valor) {
    if (LeVar(in, nome, valor)) return;
    if (nome == kVarPagina) {
        valor = std::to_string(LadoDaConta(in));
    } else if (nome == kVarPaginas) {
        valor = std::to_string(LadosDaConta(in));
    }
}

std::string_view T(const ObjetoPreparado &o, int i) {
    return o.tokens[i];
}
float Decimal(const ObjetoPreparado &o, int i) {
    return o.decimais[i];
}
int Inteiro(const ObjetoPreparado &o, int i) {
    return o.inteiros[i];
}

// The x of a text: a leading capital C asks for it centred.
float XTexto(const ObjetoPreparado &o) {
    return !T(o, 1).empty() && T(o, 1)[0] == 'C' ? kXCentrado : Decimal(o, 1);
}

// Whether the object has its `n`-th token (the command counts as the first):
// for the tokens a command may leave out. The tokens it needs are there: the
// table's minimum was checked when the object was prepared.
bool Tem(const ObjetoPreparado &o, int n) {
    return static_cast<int>(o.tokens.size()) >= n;
}

void Passo0(Escritor &esc, const ObjetoPreparado &o) {
    switch (o.comando) {
        case Comando::Retang:
            DesenhaRetang(esc, Decimal(o, 1), Decimal(o, 2), Decimal(o, 3), Decimal(o, 4),
                          Inteiro(o, 5), Inteiro(o, 6));
            break;
        case Comando::RetangA:
            DesenhaRetangA(esc, Decimal(o, 1), Decimal(o, 2), Decimal(o, 3), Decimal(o, 4), T(o, 5),
                           Inteiro(o, 6));
            break;
        default:
            break;
    }
}

void Passo1(Escritor &esc, const ObjetoPreparado &o) {
    if (o.comando == Comando::Imagem) {
        DesenhaImagem(esc, Decimal(o, 1), Decimal(o, 2), Decimal(o, 3), Decimal(o, 4), T(o, 5));
    }
}

void DesenhaMD5V(Interpretador &in, Escritor &esc, const ObjetoPreparado &o) {
    std::array<std::string, 6> &formatos = in.preparo.formatos;
    std::array<std::string, 6> &valores = in.preparo.valores;
    for (int i = 0; i < 6; ++i) {
        formatos[i] = T(o, 5 + 2 * i);
        // A dash format has no value: its variable is not looked up.
        valores[i].clear();
        if (formatos[i][0] != '-') Variavel(in, T(o, 6 + 2 * i), valores[i]);
    }
    md5v(esc, Decimal(o, 1), Decimal(o, 2), T(o, 3), T(o, 4), formatos, valores);
}

// TABELA x y pitch rows font attributes section: the section's lines from
// where it stands, one row each, as INPUT draws its line, until the rows or
// the lines run out.
void DesenhaTabela(Interpretador &in, Escritor &esc, const ObjetoPreparado &o) {
    std::string &campo = in.preparo.campo;
    const int secao = Inteiro(o, 7);
    const int linhas = Inteiro(o, 4);
    const float x = XTexto(o);
    long lidas = 0;
    for (int i = 0; i < linhas; ++i) {
        if (LeDados(in, secao, campo) != LidoDaSecao::Linha) break;
        ++lidas;
        DesenhaTexto(esc, x, Decimal(o, 2) + static_cast<float>(i) * Decimal(o, 3), T(o, 5),
                     T(o, 6), campo);
    }
    NotaTabelaDoLado(in, secao, lidas);
}

void Passo2(Interpretador &in, Escritor &esc, const ObjetoPreparado &o) {
    std::string &campo = in.preparo.campo;
    switch (o.comando) {
        case Comando::Ignora:
            LeDados(in, Inteiro(o, 1), campo);
            break;
        case Comando::Captura:
            // One data line; every capture token cuts its variable out of that same line.
            LeDados(in, Inteiro(o, 1), campo);
            for (size_t i = 2; i < o.tokens.size(); ++i) {
                const ObjetoPreparado::Recorte &r = o.recortes[i - 2];
                IncluiVar(in, campo, T(o, static_cast<int>(i)).substr(0, r.tamanho_nome), r.inicio,
                          r.tamanho);
            }
            break;
        case Comando::Texto:
            campo = T(o, 5);
            DesenhaTexto(esc, XTexto(o), Decimal(o, 2), T(o, 3), T(o, 4), campo);
            break;
        case Comando::Input:
            LeDados(in, Inteiro(o, 5), campo);
            DesenhaTexto(esc, XTexto(o), Decimal(o, 2), T(o, 3), T(o, 4), campo);
            break;
        case Comando::Mostra:
            Variavel(in, T(o, 5), campo);
            DesenhaTexto(esc, XTexto(o), Decimal(o, 2), T(o, 3), T(o, 4), campo);
            break;
        case Comando::Linha:
            DesenhaLinha(esc, Decimal(o, 1), Decimal(o, 2), Decimal(o, 3), Decimal(o, 4),
                         Tem(o, 6) ? Inteiro(o, 5) : 1);
            break;
        case Comando::CodBar:
            LeDados(in, Inteiro(o, 5), campo);
            DesenhaCodBar(esc, Decimal(o, 1), Decimal(o, 2), Inteiro(o, 3), T(o, 4), campo,
                          Tem(o, 7) ? Decimal(o, 6) : 0);
            break;
        case Comando::CodBar2:
            Variavel(in, T(o, 5), campo);
            DesenhaCodBar(esc, Decimal(o, 1), Decimal(o, 2), Inteiro(o, 3), T(o, 4), campo,
                          Tem(o, 7) ? Decimal(o, 6) : 0);
            break;
        case Comando::QrCode:
        case Comando::DataMatrix:
            LeDados(in, Inteiro(o, 4), campo);
            DesenhaCodigo2D(esc, Decimal(o, 1), Decimal(o, 2), Decimal(o, 3),
                            DefinicaoDe(o.comando).codigo, campo);
            break;
        case Comando::QrCode2:
        case Comando::DataMatrix2:
            Variavel(in, T(o, 4), campo);
            DesenhaCodigo2D(esc, Decimal(o, 1), Decimal(o, 2), Decimal(o, 3),
                            DefinicaoDe(o.comando).codigo, campo);
            break;
        case Comando::Md5:
            LeDados(in, Inteiro(o, 5), campo, true);
            md5(esc, Decimal(o, 1), Decimal(o, 2), T(o, 3), T(o, 4), campo);
            break;
        case Comando::Md5V:
            DesenhaMD5V(in, esc, o);
            break;
        case Comando::Tabela:
            DesenhaTabela(in, esc, o);
            break;
        default:
            break;
    }
}

// The list's lines prepared, and its drawing order. A line whose text is
// what it was on the last call with `prep` is not split again.
void PreparaLista(const Lista *lista, ListaPreparada &prep) {
    size_t n = 0;
    bool mudou = false;
    for (const Lista *no = lista; no != nullptr; no = no->next, ++n) {
        if (n == prep.objetos.size()) prep.objetos.emplace_back();
        if (std::strcmp(prep.objetos[n].texto.c_str(), no->text) != 0) {
            Prepara(prep.objetos[n], no->text);
            mudou = true;
        }
    }
    if (mudou || n != prep.tamanho) {
        prep.tamanho = n;
        prep.ordem.clear();
        prep.tabela = -1;
        prep.paginas = false;
        for (int passo = 0; passo < 3; ++passo)
            for (size_t i = 0; i < n; ++i)
                if (prep.objetos[i].passo == passo) prep.ordem.push_back(i);
        for (size_t i : prep.ordem) {
            const ObjetoPreparado &o = prep.objetos[i];
            if (o.passo < 0) continue;
            if (o.comando == Comando::Tabela && prep.tabela < 0) prep.tabela = static_cast<long>(i);
            prep.paginas = prep.paginas || LeAVariavel(o, kVarPaginas);
        }
    }
}

// Draws one object list for the current page, in three passes. Drawing
// never changes the list, so it is looked at once for all three passes.
void Interpreta(Interpretador &in, Escritor &esc, const Lista *lista, ListaPreparada &prep) {
    PreparaLista(lista, prep);
    for (size_t i : prep.ordem) {
        const ObjetoPreparado &o = prep.objetos[i];
        if (o.passo == 0) {
            Passo0(esc, o);
        } else if (o.passo == 1) {
            Passo1(esc, o);
        } else {
            Passo2(in, esc, o);
        }
    }
}

// The rows per side of the list's first TABELA, or -1 without one.
int LinhasDaTabela(const Lista *lista, ListaPreparada &prep) {
    PreparaLista(lista, prep);
    if (prep.tabela < 0) return -1;
    return std::max(0, prep.objetos[static_cast<size_t>(prep.tabela)].inteiros[4]);
}

}  // namespace

void InterpretaFixFrente(Interpretador &in, Escritor &esc) {
    Interpreta(in, esc, in.carga.frente.fixos, in.preparo.fixos_frente);
}
void InterpretaFixVerso(Interpretador &in, Escritor &esc) {
    Interpreta(in, esc, in.carga.verso.fixos, in.preparo.fixos_verso);
}
void InterpretaVarFrente(Interpretador &in, Escritor &esc) {
    Interpreta(in, esc, in.carga.frente.variaveis, in.preparo.variaveis_frente);
}
void InterpretaVarVerso(Interpretador &in, Escritor &esc) {
    Interpreta(in, esc, in.carga.verso.variaveis, in.preparo.variaveis_verso);
}
void InterpretaFixContinuacao(Interpretador &in, Escritor &esc) {
    Interpreta(in, esc, in.carga.blocos.continuacao.fixos, in.preparo.fixos_continuacao);
}
void InterpretaVarContinuacao(Interpretador &in, Escritor &esc) {
    Interpreta(in, esc, in.carga.blocos.continuacao.variaveis, in.preparo.variaveis_continuacao);
}
void InterpretaFixFinal(Interpretador &in, Escritor &esc) {
    Interpreta(in, esc, in.carga.blocos.final.fixos, in.preparo.fixos_final);
}
void InterpretaVarFinal(Interpretador &in, Escritor &esc) {
    Interpreta(in, esc, in.carga.blocos.final.variaveis, in.preparo.variaveis_final);
}

int LinhasDaTabelaNaFrente(Interpretador &in) {
    return LinhasDaTabela(in.carga.frente.variaveis, in.preparo.variaveis_frente);
}

int LinhasDaTabelaNaContinuacao(Interpretador &in) {
    return LinhasDaTabela(in.carga.blocos.continuacao.variaveis, in.preparo.variaveis_continuacao);
}

bool MostraPaginas(Interpretador &in) {
    PreparaLista(in.carga.frente.variaveis, in.preparo.variaveis_frente);
    PreparaLista(in.carga.verso.variaveis, in.preparo.variaveis_verso);
    PreparaLista(in.carga.blocos.continuacao.variaveis, in.preparo.variaveis_continuacao);
    PreparaLista(in.carga.blocos.final.variaveis, in.preparo.variaveis_final);
    return in.preparo.variaveis_frente.paginas || in.preparo.variaveis_verso.paginas ||
           in.preparo.variaveis_continuacao.paginas || in.preparo.variaveis_final.paginas;
}

long LinhasDaTabelaDaPagina(Interpretador &in) {
    PreparaLista(in.carga.frente.variaveis, in.preparo.variaveis_frente);
    const ListaPreparada &prep = in.preparo.variaveis_frente;
    if (prep.tabela < 0) return 0;
    std::string &campo = in.preparo.campo;
    // The reads before the table, as drawing makes them, without drawing.
    long linhas = 0;
    for (size_t i : prep.ordem) {
        const ObjetoPreparado &o = prep.objetos[i];
        if (static_cast<long>(i) == prep.tabela) {
            linhas = ContaLinhasDaSecao(in, Inteiro(o, 7), LONG_MAX);
            break;
        }
        if (o.passo != 2) continue;
        switch (o.comando) {
            case Comando::Ignora:
            case Comando::Captura:
                LeDados(in, Inteiro(o, 1), campo);
                break;
            case Comando::Input:
            case Comando::CodBar:
            case Comando::Md5:
                LeDados(in, Inteiro(o, 5), campo);
                break;
            case Comando::Tabela:
                break;
            default:
                break;
        }
    }
    RepetePagina(in);
    return linhas;
}
