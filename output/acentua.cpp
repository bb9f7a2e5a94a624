#include "output/acentua.h"

#include <cstddef>

namespace {

// The accent marks and the letters each one combines with; `codigos[i]` is
// the ISO-8859-1 letter for `letras[i]`. These 26 combinations are the whole
// table: any other letter after a mark comes out bare.
struct Acento {
    char marca;
    const char *letras;
    const char *codigos;
};

constexpr Acento kAcentos[] = {
    {'\'', "AEIOUaeiou", "\xC1\xC9\xCD\xD3\xDA\xE1\xE9\xED\xF3\xFA"},  // acute
    {'`', "Aa", "\xC0\xE0"},                                           // grave
    {'^', "AEOaeo", "\xC2\xCA\xD4\xE2\xEA\xF4"},                       // circumflex
    {'~', "AOao", "\xC3\xD5\xE3\xF5"},                                 // tilde
    {',', "Cc", "\xC7\xE7"},                                           // cedilla
    {'-', "ao", "\xAA\xBA"},                                           // ordinal indicators
};

const Acento *AcentoDe(char marca) {
    for (const Acento &a : kAcentos)
        if (a.marca == marca) return &a;
    return nullptr;
}

char Combina(const Acento &a, char letra) {
    for (size_t i = 0; a.letras[i] != '\0'; ++i)
        if (a.letras[i] == letra) return a.codigos[i];
    return letra;
}

}  // namespace

int acentua(std::string &texto) {
    // Every escape shrinks to one character or none, so the result is written
    // over the text as it is read.
    const size_t n = texto.size();
    size_t lido = 0;
    size_t escrito = 0;
    while (lido < n) {
        const char c = texto[lido];
        if (c != '\\') {
            texto[escrito++] = c;
            ++lido;
            continue;
        }
        if (lido + 1 >= n) break;  // trailing backslash: dropped
        const char seguinte = texto[lido + 1];
        const Acento *acento = AcentoDe(seguinte);
        if (acento == nullptr) {
            // Not a mark: the backslash only quotes the next character, so a
            // doubled backslash gives one that starts no escape.
            texto[escrito++] = seguinte;
            lido += 2;
            continue;
        }
        if (lido + 2 >= n) break;  // backslash and mark at the end: dropped
        texto[escrito++] = Combina(*acento, texto[lido + 2]);
        lido += 3;
    }
    texto.resize(escrito);
    return 0;
}

void EscapaXml(std::string_view texto, std::string &destino) {
    // Copy runs of plain bytes in one go; most texts hold no special character.
    size_t inicio = 0;
    for (size_t i = 0; i < texto.size(); ++i) {
        const char *entidade;
        switch (texto[i]) {
            case '"':
                entidade = "&quot;";
                break;
            case '&':
                entidade = "&amp;";
                break;
            case '\'':
                entidade = "&apos;";
                break;
            case '<':
                entidade = "&lt;";
                break;
            case '>':
                entidade = "&gt;";
                break;
            default:
                continue;
        }
        destino.append(texto, inicio, i - inicio);
        destino.append(entidade);
        inicio = i + 1;
    }
    destino.append(texto, inicio, texto.size() - inicio);
}
