#include "output/md5.h"

#include <bit>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "output/imp.h"
#include "output/saida.h"

std::string g_fonte;
int margemy = 0;

namespace {

// Fixed-pitch typeface: characters per inch by point size, 120 / size to the
// nearest whole number. Sizes outside the table follow the same rule.
struct Passo {
    int tamanho;
    int passo;
};
constexpr Passo kPassos[] = {{5, 24},  {6, 20},  {7, 17}, {8, 15}, {9, 13}, {10, 12},
                             {11, 11}, {12, 10}, {15, 8}, {20, 6}, {30, 4}};

// A width of an MD5V field beyond this is taken as this: the format file
// could otherwise ask for gigabytes of zeros.
constexpr int kLarguraMaxima = 65535;

int PassoDe(int tamanho) {
    for (const Passo &p : kPassos)
        if (p.tamanho == tamanho) return p.passo;
    if (tamanho < 1) return 10;
    // Nearest whole number, halves up, in 64 bits so no size overflows.
    const long long t = tamanho;
    return static_cast<int>((240 + t) / (2 * t));
}

bool EhBranco(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The number at the start of `texto` as atoi reads it (blanks, a sign,
// digits), saturated at the int range instead of overflowing.
int LeInteiro(std::string_view texto) {
    size_t i = 0;
    while (i < texto.size() && EhBranco(texto[i]))
        ++i;
    bool negativo = false;
    if (i < texto.size() && (texto[i] == '+' || texto[i] == '-')) negativo = texto[i++] == '-';
    long long valor = 0;
    for (; i < texto.size() && texto[i] >= '0' && texto[i] <= '9'; ++i) {
        valor = valor * 10 + (texto[i] - '0');
        if (valor > static_cast<long long>(INT_MAX) + 1)
            valor = static_cast<long long>(INT_MAX) + 1;
    }
    if (negativo) return static_cast<int>(-valor);
    return valor > INT_MAX ? INT_MAX : static_cast<int>(valor);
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

// MD5 (RFC 1321): the sine table, the shift of each step, and one 64-byte
// block folded into the state.
constexpr uint32_t kSeno[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int kGiro[64] = {
    7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
    14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
    4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21,
};

// One step: a += f(b, c, d) + m[g] + kSeno[i], rotated, plus b; then the
// four words turn round. Unrolled by the compiler, one round at a time.
template <typename F>
inline void Rodada(uint32_t &a, uint32_t &b, uint32_t &c, uint32_t &d, const uint32_t *m, int i0,
                   int passo, int inicio, F f) {
#pragma GCC unroll 16
    for (int k = 0; k < 16; ++k) {
        const int i = i0 + k;
        const uint32_t soma = a + f(b, c, d) + kSeno[i] + m[(inicio + passo * k) % 16];
        a = d;
        d = c;
        c = b;
        b += std::rotl(soma, kGiro[i]);
    }
}

void BlocoMD5(uint32_t estado[4], const unsigned char *bloco) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<uint32_t>(bloco[4 * i]) | static_cast<uint32_t>(bloco[4 * i + 1]) << 8 |
               static_cast<uint32_t>(bloco[4 * i + 2]) << 16 |
               static_cast<uint32_t>(bloco[4 * i + 3]) << 24;
    uint32_t a = estado[0], b = estado[1], c = estado[2], d = estado[3];
    Rodada(a, b, c, d, m, 0, 1, 0,
           [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); });
    Rodada(a, b, c, d, m, 16, 5, 1,
           [](uint32_t x, uint32_t y, uint32_t z) { return (z & x) | (~z & y); });
    Rodada(a, b, c, d, m, 32, 3, 5, [](uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; });
    Rodada(a, b, c, d, m, 48, 7, 0,
           [](uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); });
    estado[0] += a;
    estado[1] += b;
    estado[2] += c;
    estado[3] += d;
}

}  // namespace

void DigestoMD5(std::string_view dados, unsigned char digest[16]) {
    uint32_t estado[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const auto *p = reinterpret_cast<const unsigned char *>(dados.data());
    const size_t n = dados.size();
    size_t feito = 0;
    for (; feito + 64 <= n; feito += 64)
        BlocoMD5(estado, p + feito);
    // The tail, the 0x80 byte, zeros up to 56 mod 64, then the length in bits.
    unsigned char resto[128] = {};
    const size_t sobra = n - feito;
    if (sobra > 0) std::memcpy(resto, p + feito, sobra);
    resto[sobra] = 0x80;
    const size_t total = sobra < 56 ? 64 : 128;
    const uint64_t bits = static_cast<uint64_t>(n) * 8;
    for (int i = 0; i < 8; ++i)
        resto[total - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
    BlocoMD5(estado, resto);
    if (total == 128) BlocoMD5(estado, resto + 64);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<unsigned char>(estado[i] >> (8 * j));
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

void md5(float x, float y, std::string_view fonte, std::string_view atrib, std::string_view dados) {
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
    const bool mesma_letra = !g_fonte.empty() && !fonte.empty() && g_fonte[0] == fonte[0];

    // Built in one buffer and written in one piece: six sequences of at most
    // 12 + 11 + 1 bytes and the 39 of the digest.
    char seq[256];
    char *d = seq;
    d = Sequencia(d, "\x1b*p", EmPontos(x, margemx), "X");
    d = Sequencia(d, "\x1b*p", EmPontos(y, margemy), "Y");
    d = Sequencia(d, "\x1b(s", negrito ? 3 : 0, "B");
    d = Sequencia(d, "\x1b(s", italico ? 1 : 0, "S");
    if (!mesma_letra) {
        if (fixo)
            d = Sequencia(d, "\x1b(s4099t0p", PassoDe(tamanho), "H");
        else
            d = Sequencia(d, "\x1b(s16602t1p", tamanho, "V");
    } else if (fonte != g_fonte) {
        if (fixo)
            d = Sequencia(d, "\x1b(s", PassoDe(tamanho), "H");
        else
            d = Sequencia(d, "\x1b(s", tamanho, "V");
    }
    std::memcpy(d, grupos, 39);
    d += 39;
    EscreveSaida(std::string_view(seq, static_cast<size_t>(d - seq)));

    g_fonte.assign(fonte);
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
    // over zeros; when they outnumber the width the last ones are kept.
    static std::string buffer;  // reused: a field is formatted for every signature
    if (buffer.size() < valor.size()) buffer.resize(valor.size());
    size_t k = 0;
    for (char c : valor)
        if (c != ',' && c != '.' && c != '/' && c != '-' && c != ' ') buffer[k++] = c;
    const std::string_view mantidos(buffer.data(), k);
    if (mantidos.size() >= w) {
        campo.append(mantidos.substr(mantidos.size() - w));
    } else {
        campo.append(w - mantidos.size(), '0');
        campo.append(mantidos);
    }
    return true;
}

void md5v(float x, float y, std::string_view fonte, std::string_view atrib,
          const std::array<std::string, 6> &formatos, const std::array<std::string, 6> &valores) {
    static std::string junto;  // reused: md5 only reads it
    junto.clear();
    for (size_t i = 0; i < formatos.size(); ++i) {
        const bool vazio = !formatos[i].empty() && formatos[i][0] == '-';
        formatav(formatos[i], vazio ? std::string_view() : std::string_view(valores[i]), junto);
    }
    md5(x, y, fonte, atrib, junto);
}
