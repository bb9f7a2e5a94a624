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

// An object line as the passes use it: its tokens, their values as numbers
// and its command, worked out once. The same text always gives the same
// tokens, so a line is split again only when its text has changed (a list
// edited, or released and loaded anew); every other page reuses the work.
struct Objeto {
    std::string texto;  // the object line the rest was made from
    std::vector<std::string> tokens;
    std::vector<float> decimais;       // LeDecimal of each token
    std::vector<int> inteiros;         // LeInteiro of each token
    Comando comando = Comando::Texto;  // looked at only when passo >= 0
    int passo = -1;                    // the table's pass; -1 nothing drawn
    // CAPTURA: each capture token taken apart, its name kept as a length.
    struct Recorte {
        size_t tamanho_nome;
        int inicio;
        int tamanho;
    };
    std::vector<Recorte> recortes;
};

void Prepara(Objeto &obj, const char *texto) {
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
            Objeto::Recorte recorte;
            SeparaCaptura(obj.tokens[i], nome, recorte.inicio, recorte.tamanho);
            recorte.tamanho_nome = nome.size();
            obj.recortes.push_back(recorte);
        }
    }
}

// Prepared lines by position, one slot for each of the four object lists
// (named by the caller, who knows which list it draws), so what is kept is
// bounded by the lists' lengths.
// `ordem` holds the positions of the first `tamanho` lines in drawing order
// (pass by pass, list order within a pass); it is worked out again only when
// a line or the length has changed.
struct Preparada {
    std::vector<Objeto> objetos;
    std::vector<size_t> ordem;
    size_t tamanho = 0;
    // Worked out with the order: the first TABELA in drawing order (an index
    // into `objetos`, or -1), and whether an object shows PAGINAS.
    long tabela = -1;
    bool paginas = false;
};
Preparada fixos_frente;
Preparada fixos_verso;
Preparada variaveis_frente;
Preparada variaveis_verso;
// The lists of a bill's continuation and last sides.
struct PreparadasDaConta {
    Preparada fixos_continuacao;
    Preparada variaveis_continuacao;
    Preparada fixos_final;
    Preparada variaveis_final;
};
PreparadasDaConta da_conta;

// The object being drawn.
const Objeto *obj = nullptr;

// Scratch buffers, reused so that drawing an object allocates nothing.
std::string campo;
std::array<std::string, 6> formatos;
std::array<std::string, 6> valores;

// Whether the object reads the variable `nome`.
bool LeAVariavel(const Objeto &o, std::string_view nome) {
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

std::string_view T(int i) {
    return obj->tokens[i];
}
float Decimal(int i) {
    return obj->decimais[i];
}
int Inteiro(int i) {
    return obj->inteiros[i];
}

// The x of a text: a leading capital C asks for it centred.
float XTexto() {
    return !T(1).empty() && T(1)[0] == 'C' ? kXCentrado : Decimal(1);
}

// Whether the object has its `n`-th token (the command counts as the first):
// for the tokens a command may leave out. The tokens it needs are there: the
// table's minimum was checked when the object was prepared.
bool Tem(int n) {
    return static_cast<int>(obj->tokens.size()) >= n;
}

void Passo0(Escritor &esc) {
    switch (obj->comando) {
        case Comando::Retang:
            DesenhaRetang(esc, Decimal(1), Decimal(2), Decimal(3), Decimal(4), Inteiro(5),
                          Inteiro(6));
            break;
        case Comando::RetangA:
            DesenhaRetangA(esc, Decimal(1), Decimal(2), Decimal(3), Decimal(4), T(5), Inteiro(6));
            break;
        default:
            break;
    }
}

void Passo1(Escritor &esc) {
    if (obj->comando == Comando::Imagem) {
        DesenhaImagem(esc, Decimal(1), Decimal(2), Decimal(3), Decimal(4), T(5));
    }
}

void DesenhaMD5V(Interpretador &in, Escritor &esc) {
    for (int i = 0; i < 6; ++i) {
        formatos[i] = T(5 + 2 * i);
        // A dash format has no value: its variable is not looked up.
        valores[i].clear();
        if (formatos[i][0] != '-') Variavel(in, T(6 + 2 * i), valores[i]);
    }
    md5v(esc, Decimal(1), Decimal(2), T(3), T(4), formatos, valores);
}

// TABELA x y pitch rows font attributes section: the section's lines from
// where it stands, one row each, as INPUT draws its line, until the rows or
// the lines run out.
void DesenhaTabela(Interpretador &in, Escritor &esc) {
    const int secao = Inteiro(7);
    const int linhas = Inteiro(4);
    const float x = XTexto();
    long lidas = 0;
    for (int i = 0; i < linhas; ++i) {
        if (LeDados(in, secao, campo) != LidoDaSecao::Linha) break;
        ++lidas;
        DesenhaTexto(esc, x, Decimal(2) + static_cast<float>(i) * Decimal(3), T(5), T(6), campo);
    }
    NotaTabelaDoLado(in, secao, lidas);
}

void Passo2(Interpretador &in, Escritor &esc) {
    switch (obj->comando) {
        case Comando::Ignora:
            LeDados(in, Inteiro(1), campo);
            break;
        case Comando::Captura:
            // One data line; every capture token cuts its variable out of that same line.
            LeDados(in, Inteiro(1), campo);
            for (size_t i = 2; i < obj->tokens.size(); ++i) {
                const Objeto::Recorte &r = obj->recortes[i - 2];
                IncluiVar(in, campo, T(static_cast<int>(i)).substr(0, r.tamanho_nome), r.inicio,
                          r.tamanho);
            }
            break;
        case Comando::Texto:
            campo = T(5);
            DesenhaTexto(esc, XTexto(), Decimal(2), T(3), T(4), campo);
            break;
        case Comando::Input:
            LeDados(in, Inteiro(5), campo);
            DesenhaTexto(esc, XTexto(), Decimal(2), T(3), T(4), campo);
            break;
        case Comando::Mostra:
            Variavel(in, T(5), campo);
            DesenhaTexto(esc, XTexto(), Decimal(2), T(3), T(4), campo);
            break;
        case Comando::Linha:
            DesenhaLinha(esc, Decimal(1), Decimal(2), Decimal(3), Decimal(4),
                         Tem(6) ? Inteiro(5) : 1);
            break;
        case Comando::CodBar:
            LeDados(in, Inteiro(5), campo);
            DesenhaCodBar(esc, Decimal(1), Decimal(2), Inteiro(3), T(4), campo,
                          Tem(7) ? Decimal(6) : 0);
            break;
        case Comando::CodBar2:
            Variavel(in, T(5), campo);
            DesenhaCodBar(esc, Decimal(1), Decimal(2), Inteiro(3), T(4), campo,
                          Tem(7) ? Decimal(6) : 0);
            break;
        case Comando::QrCode:
        case Comando::DataMatrix:
            LeDados(in, Inteiro(4), campo);
            DesenhaCodigo2D(esc, Decimal(1), Decimal(2), Decimal(3),
                            DefinicaoDe(obj->comando).codigo, campo);
            break;
        case Comando::QrCode2:
        case Comando::DataMatrix2:
            Variavel(in, T(4), campo);
            DesenhaCodigo2D(esc, Decimal(1), Decimal(2), Decimal(3),
                            DefinicaoDe(obj->comando).codigo, campo);
            break;
        case Comando::Md5:
            LeDados(in, Inteiro(5), campo, true);
            md5(esc, Decimal(1), Decimal(2), T(3), T(4), campo);
            break;
        case Comando::Md5V:
            DesenhaMD5V(in, esc);
            break;
        case Comando::Tabela:
            DesenhaTabela(in, esc);
            break;
        default:
            break;
    }
}

// The list's lines prepared, and its drawing order. A line whose text is
// what it was on the last call with `prep` is not split again.
void PreparaLista(const Lista *lista, Preparada &prep) {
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
            const Objeto &o = prep.objetos[i];
            if (o.passo < 0) continue;
            if (o.comando == Comando::Tabela && prep.tabela < 0) prep.tabela = static_cast<long>(i);
            prep.paginas = prep.paginas || LeAVariavel(o, kVarPaginas);
        }
    }
}

// Draws one object list for the current page, in three passes. Drawing
// never changes the list, so it is looked at once for all three passes.
void Interpreta(Interpretador &in, Escritor &esc, const Lista *lista, Preparada &prep) {
    PreparaLista(lista, prep);
    for (size_t i : prep.ordem) {
        obj = &prep.objetos[i];
        if (obj->passo == 0) {
            Passo0(esc);
        } else if (obj->passo == 1) {
            Passo1(esc);
        } else {
            Passo2(in, esc);
        }
    }
    obj = nullptr;
}

// The rows per side of the list's first TABELA, or -1 without one.
int LinhasDaTabela(const Lista *lista, Preparada &prep) {
    PreparaLista(lista, prep);
    if (prep.tabela < 0) return -1;
    return std::max(0, prep.objetos[static_cast<size_t>(prep.tabela)].inteiros[4]);
}

}  // namespace

void InterpretaFixFrente(Interpretador &in, Escritor &esc) {
    Interpreta(in, esc, in.carga.frente.fixos, fixos_frente);
}
void InterpretaFixVerso(Interpretador &in, Escritor &esc) {
    Interpreta(in, esc, in.carga.verso.fixos, fixos_verso);
}
void InterpretaVarFrente(Interpretador &in, Escritor &esc) {
    Interpreta(in, esc, in.carga.frente.variaveis, variaveis_frente);
}
void InterpretaVarVerso(Interpretador &in, Escritor &esc) {
    Interpreta(in, esc, in.carga.verso.variaveis, variaveis_verso);
}
void InterpretaFixContinuacao(Interpretador &in, Escritor &esc) {
    Interpreta(in, esc, in.carga.blocos.continuacao.fixos, da_conta.fixos_continuacao);
}
void InterpretaVarContinuacao(Interpretador &in, Escritor &esc) {
    Interpreta(in, esc, in.carga.blocos.continuacao.variaveis, da_conta.variaveis_continuacao);
}
void InterpretaFixFinal(Interpretador &in, Escritor &esc) {
    Interpreta(in, esc, in.carga.blocos.final.fixos, da_conta.fixos_final);
}
void InterpretaVarFinal(Interpretador &in, Escritor &esc) {
    Interpreta(in, esc, in.carga.blocos.final.variaveis, da_conta.variaveis_final);
}

int LinhasDaTabelaNaFrente(Interpretador &in) {
    return LinhasDaTabela(in.carga.frente.variaveis, variaveis_frente);
}

int LinhasDaTabelaNaContinuacao(Interpretador &in) {
    return LinhasDaTabela(in.carga.blocos.continuacao.variaveis, da_conta.variaveis_continuacao);
}

bool MostraPaginas(Interpretador &in) {
    PreparaLista(in.carga.frente.variaveis, variaveis_frente);
    PreparaLista(in.carga.verso.variaveis, variaveis_verso);
    PreparaLista(in.carga.blocos.continuacao.variaveis, da_conta.variaveis_continuacao);
    PreparaLista(in.carga.blocos.final.variaveis, da_conta.variaveis_final);
    return variaveis_frente.paginas || variaveis_verso.paginas ||
           da_conta.variaveis_continuacao.paginas || da_conta.variaveis_final.paginas;
}

long LinhasDaTabelaDaPagina(Interpretador &in) {
    PreparaLista(in.carga.frente.variaveis, variaveis_frente);
    const Preparada &prep = variaveis_frente;
    if (prep.tabela < 0) return 0;
    // The reads before the table, as drawing makes them, without drawing.
    long linhas = 0;
    for (size_t i : prep.ordem) {
        obj = &prep.objetos[i];
        if (static_cast<long>(i) == prep.tabela) {
            linhas = ContaLinhasDaSecao(in, Inteiro(7), LONG_MAX);
            break;
        }
        if (obj->passo != 2) continue;
        switch (obj->comando) {
            case Comando::Ignora:
            case Comando::Captura:
                LeDados(in, Inteiro(1), campo);
                break;
            case Comando::Input:
            case Comando::CodBar:
            case Comando::Md5:
                LeDados(in, Inteiro(5), campo);
                break;
            case Comando::Tabela:
                break;
            default:
                break;
        }
    }
    obj = nullptr;
    RepetePagina(in);
    return linhas;
}
