#include "output/md5.h"

// The low-level digest functions take little more than half the time of the
// EVP interface for texts this short (no provider dispatch or context reset
// per call), and signatures are computed for nearly every object of a page.
// OpenSSL 3 marks them deprecated but still provides them.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/inteiro.h"
#include "output/imp.h"
#include "output/saida.h"

namespace {

// Fixed-pitch typeface: characters per inch by point size, 120 / size to the
// nearest whole number. Sizes outside the table follow the same rule.
struct Passo {
    int tamanho;
    int passo;
};
constexpr Passo kPassos[] = {{5, 24},  {6, 20},  {7, 17}, {8, 15}, {9, 13}, {10, 12},
                             {11, 11}, {12, 10}, {15, 8}, {20, 6}, {30, 4}};

// 1 for the characters a numeric MD5V field keeps, 0 for its separators.
constexpr auto kMantido = [] {
    std::array<unsigned char, 256> t{};
    for (auto &m : t)
        m = 1;
    for (unsigned char c : {',', '.', '/', '-', ' '})
        t[c] = 0;
    return t;
}();

// The language gives an MD5V width two decimal digits; a wider one is taken
// as 99. Unbounded, a format line could have every signature of every page
// digest tens of kilobytes of padding.
constexpr int kLarguraMaxima = 99;

int PassoDe(int tamanho) {
    for (const Passo &p : kPassos)
        if (p.tamanho == tamanho) return p.passo;
    if (tamanho < 1) return 10;
    // Nearest whole number, halves up, in 64 bits so no size overflows.
    const long long t = tamanho;
    return static_cast<int>((240 + t) / (2 * t));
}

// What follows the font letter; an empty font text has no size.
int TamanhoDe(std::string_view fonte) {
    return fonte.empty() ? 0 : LeInteiro(fonte.substr(1));
}

// Writes `abre`, the decimal `valor` and `fecha` at `d`, one printer
// sequence; returns the end.
char *Sequencia(char *d, std::string_view abre, int valor, std::string_view fecha) {
    std::memcpy(d, abre.data(), abre.size());
    d = std::to_chars(d + abre.size(), d + abre.size() + 16, valor).ptr;
    std::memcpy(d, fecha.data(), fecha.size());
    return d + fecha.size();
}

}  // namespace

void DigestoMD5(std::string_view dados, unsigned char digest[16]) {
    MD5_CTX contexto;
    if (MD5_Init(&contexto) != 1 || MD5_Update(&contexto, dados.data(), dados.size()) != 1 ||
        MD5_Final(digest, &contexto) != 1) {
        // Not expected of these functions; a wrong signature must never be
        // printed in place of the right one.
        std::fputs("Erro no calculo do MD5\n", stderr);
        std::exit(255);
    }
}

void formata(char *hex) {
    // From the last group back, so no digit is overwritten before it moves.
    hex[39] = '\0';
    for (int g = 7; g >= 0; --g) {
        for (int i = 3; i >= 0; --i)
            hex[g * 5 + i] = hex[g * 4 + i];
        if (g < 7) hex[g * 5 + 4] = '.';
    }
}

void md5(Escritor &esc, float x, float y, std::string_view fonte, std::string_view atrib,
         std::string_view dados) {
    unsigned char digest[16];
    DigestoMD5(dados, digest);
    char grupos[40];
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        grupos[2 * i] = kHex[digest[i] >> 4];
        grupos[2 * i + 1] = kHex[digest[i] & 0xF];
    }
    formata(grupos);

    const bool negrito = atrib.find('N') != std::string_view::npos;
    const bool italico = atrib.find('I') != std::string_view::npos;
    const int tamanho = TamanhoDe(fonte);
    const bool fixo = !fonte.empty() && fonte[0] == 'C';
    // Only the typeface selection depends on what was sent last; an empty
    // memory means nothing is known about the printer's font.
    const AjustesPagina &a = esc.ajustes;
    const std::string &lembrada = a.fonte;
    const bool mesma_letra = !lembrada.empty() && !fonte.empty() && lembrada[0] == fonte[0];

    // Built in one buffer and written in one piece: six sequences of at most
    // 12 + 11 + 1 bytes and the 39 of the digest.
    char seq[256];
    char *d = seq;
    d = Sequencia(d, "\x1b*p", EmPontos(x, a.margemx), "X");
    d = Sequencia(d, "\x1b*p", EmPontos(y, a.margemy), "Y");
    d = Sequencia(d, "\x1b(s", negrito ? 3 : 0, "B");
    d = Sequencia(d, "\x1b(s", italico ? 1 : 0, "S");
    if (!mesma_letra) {
        if (fixo)
            d = Sequencia(d, "\x1b(s4099t0p", PassoDe(tamanho), "H");
        else
            d = Sequencia(d, "\x1b(s16602t1p", tamanho, "V");
    } else if (fonte != lembrada) {
        if (fixo)
            d = Sequencia(d, "\x1b(s", PassoDe(tamanho), "H");
        else
            d = Sequencia(d, "\x1b(s", tamanho, "V");
    }
    std::memcpy(d, grupos, 39);
    d += 39;
    EscreveSaida(esc.saida, std::string_view(seq, static_cast<size_t>(d - seq)));

    LembraFonte(esc.ajustes, fonte);
}

bool formatav(std::string_view formato, std::string_view valor, std::string &campo) {
    if (formato.empty()) return false;
    const char letra = formato[0];
    if (letra == '-') return true;
    if (letra != 'N' && letra != 'X') return false;
    int largura = LeInteiro(formato.substr(1));
    if (largura < 0) largura = 0;
    if (largura > kLarguraMaxima) largura = kLarguraMaxima;
    const size_t w = static_cast<size_t>(largura);

    if (letra == 'X') {
        const std::string_view parte = valor.substr(0, w);
        campo.append(parte);
        campo.append(w - parte.size(), ' ');
        return true;
    }

    // Numeric: the value's characters without its separators, right-aligned
    // over zeros; when they outnumber the width the last ones are kept. Read
    // from the end, each kept character goes into the field from its end:
    // every byte is stored, and the next kept one overwrites a separator.
    const size_t antes = campo.size();
    campo.resize(antes + w);
    char *const inicio = campo.data() + antes;
    char *d = inicio + w;
    for (size_t i = valor.size(); i > 0 && d > inicio; --i) {
        const char c = valor[i - 1];
        d[-1] = c;
        d -= kMantido[static_cast<unsigned char>(c)];
    }
    std::memset(inicio, '0', static_cast<size_t>(d - inicio));
    return true;
}

void md5v(Escritor &esc, float x, float y, std::string_view fonte, std::string_view atrib,
          const std::array<std::string, 6> &formatos, const std::array<std::string, 6> &valores) {
    std::string &junto = esc.assinatura;  // md5 only reads it
    junto.clear();
    for (size_t i = 0; i < formatos.size(); ++i) {
        const bool vazio = !formatos[i].empty() && formatos[i][0] == '-';
        formatav(formatos[i], vazio ? std::string_view() : std::string_view(valores[i]), junto);
    }
    md5(esc, x, y, fonte, atrib, junto);
}
