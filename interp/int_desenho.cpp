// The page interpreter: draws one object list for the current page.
//
// The list is walked three times so that, within one list, rectangles come
// first, then images, then everything else in list order. Data is read only
// in the last pass, in list order, which is the order in which the sections
// of the page are consumed.

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "interp/int.h"
#include "interp/int_priv.h"
#include "output/imp.h"
#include "output/md5.h"

namespace {

// Tokens of the object line at hand, indexed; they point into `args`.
std::vector<const char *> t;

void Tokeniza(const char *objeto) {
    EsvaziaArgs();
    SeparaArgs(objeto);
    t.clear();
    for (Lista *a = args; a != nullptr; a = a->next)
        t.push_back(a->text);
}

bool Igual(const char *a, const char *b) {
    return std::strcmp(a, b) == 0;
}

float Decimal(int i) {
    return LeDecimal(t[i]);
}
int Inteiro(int i) {
    return LeInteiro(t[i]);
}

// The x of a text: a leading capital C asks for -1.
float XTexto() {
    return t[1][0] == 'C' ? -1.0f : Decimal(1);
}

void CortaNoBranco(std::string &conteudo) {
    if (size_t p = conteudo.find(' '); p != std::string::npos) conteudo.resize(p);
}

// Lines that reach the interpreter without the tokens a command uses (only
// the editing interface can store them) are skipped: `minimo` counts the
// command itself.
bool Tem(int minimo) {
    return static_cast<int>(t.size()) >= minimo;
}

void Passo0() {
    const char *c = t[0];
    if (Igual(c, "PAPEL")) {
        if (Tem(2)) TamanhoPapel(t[1]);
    } else if (Igual(c, "ORIENTACAO")) {
        if (Tem(2)) Orientacao(t[1]);
    } else if (Igual(c, "ALIMENTACAO")) {
        if (Tem(2)) Alimentacao(Inteiro(1));
    } else if (Igual(c, "ORIGEM")) {
        if (Tem(3)) Origem(Inteiro(1), Inteiro(2));
    } else if (Igual(c, "RETANG")) {
        if (Tem(7))
            DesenhaRetang(Decimal(1), Decimal(2), Decimal(3), Decimal(4), Inteiro(5), Inteiro(6));
    } else if (Igual(c, "RETANGA")) {
        if (Tem(7))
            DesenhaRetangA(Decimal(1), Decimal(2), Decimal(3), Decimal(4), t[5], Inteiro(6));
    }
}

void Passo1() {
    if (Igual(t[0], "IMAGEM") && Tem(6)) {
        DesenhaImagem(Decimal(1), Decimal(2), Decimal(3), Decimal(4), t[5],
                      Tem(7) ? Inteiro(6) : 0);
    }
}

void DesenhaMD5V() {
    std::array<std::string, 6> formatos;
    std::array<std::string, 6> valores;
    for (int i = 0; i < 6; ++i) {
        formatos[i] = t[5 + 2 * i];
        // A dash format has no value: its variable is not looked up.
        if (formatos[i][0] != '-') LeVar(t[6 + 2 * i], valores[i]);
    }
    md5v(Decimal(1), Decimal(2), t[3], t[4], formatos, valores);
}

void Passo2() {
    const char *c = t[0];
    std::string campo;
    if (Igual(c, "ROTACAO")) {
        if (Tem(2)) Rotacao(Inteiro(1));
    } else if (Igual(c, "ROTACAO2")) {
        if (Tem(2)) Rotacao2(Inteiro(1));
    } else if (Igual(c, "IGNORA")) {
        if (Tem(2)) LeDados(Inteiro(1), campo);
    } else if (Igual(c, "CAPTURA")) {
        if (!Tem(2)) return;
        // One data line; every spec cuts its variable out of that same line.
        LeDados(Inteiro(1), campo);
        for (size_t i = 2; i < t.size(); ++i)
            SetaVar(campo, t[i]);
    } else if (Igual(c, "TEXTO")) {
        if (!Tem(6)) return;
        campo = t[5];
        DesenhaTexto(XTexto(), Decimal(2), t[3], t[4], campo);
    } else if (Igual(c, "INPUT")) {
        if (!Tem(6)) return;
        LeDados(Inteiro(5), campo);
        DesenhaTexto(XTexto(), Decimal(2), t[3], t[4], campo);
    } else if (Igual(c, "MOSTRA")) {
        if (!Tem(6)) return;
        LeVar(t[5], campo);
        DesenhaTexto(XTexto(), Decimal(2), t[3], t[4], campo);
    } else if (Igual(c, "LINHA")) {
        if (!Tem(5)) return;
        DesenhaLinha(Decimal(1), Decimal(2), Decimal(3), Decimal(4), Tem(6) ? Inteiro(5) : 1);
    } else if (Igual(c, "CODBAR")) {
        if (!Tem(6)) return;
        LeDados(Inteiro(5), campo);
        CortaNoBranco(campo);
        DesenhaCodBar(Decimal(1), Decimal(2), Inteiro(3), t[4], campo);
    } else if (Igual(c, "CODBAR2")) {
        if (!Tem(6)) return;
        LeVar(t[5], campo);
        CortaNoBranco(campo);
        DesenhaCodBar(Decimal(1), Decimal(2), Inteiro(3), t[4], campo);
    } else if (Igual(c, "MD5")) {
        if (!Tem(6)) return;
        LeDados(Inteiro(5), campo);
        md5(Decimal(1), Decimal(2), t[3], t[4], campo);
    } else if (Igual(c, "MD5V")) {
        if (Tem(17)) DesenhaMD5V();
    }
}

}  // namespace

void Interpreta(Lista *lista, std::string &msg) {
    (void)msg;  // drawing has nothing to report
    for (int passo = 0; passo < 3; ++passo) {
        for (Lista *objeto = lista; objeto != nullptr; objeto = objeto->next) {
            Tokeniza(objeto->text);
            if (t.empty()) continue;
            if (passo == 0) {
                Passo0();
            } else if (passo == 1) {
                Passo1();
            } else {
                Passo2();
            }
        }
    }
    EsvaziaArgs();
    t.clear();
}

void InterpretaFixFrente(std::string &msg) {
    Interpreta(objsff, msg);
}
void InterpretaFixVerso(std::string &msg) {
    Interpreta(objsfv, msg);
}
void InterpretaVarFrente(std::string &msg) {
    Interpreta(objsvf, msg);
}
void InterpretaVarVerso(std::string &msg) {
    Interpreta(objsvv, msg);
}
