#include <folimar/bar.h>

#include <cstring>

namespace {

// The pattern being built, packed as the callers receive it: a variable of
// the encoder at hand, so that no call leaves anything behind for the next
// (or for a call from another thread).
struct Padrao {
    unsigned char bytes[256] = {};
    int byte = 0;  // byte that receives the next module
    int bit = 0;   // position of the next module inside it, 0 = most significant
};

constexpr int kMaxModulos = 8 * static_cast<int>(sizeof Padrao::bytes);
constexpr int kMaxCopia = 255;  // working copy of the text, as formatted

// Interleaved 2 of 5 (ISO/IEC 16390): five element widths per digit,
// narrow 1 module, wide 3.
// clang-format off
constexpr const char *tab25[10] = {
    "11331", "31113", "13113", "33111", "11313",
    "31311", "13311", "11133", "31131", "13131",
};

// Code 128 (ISO/IEC 15417), symbol values 0 to 102: widths of bar, space,
// bar, space, bar, space, eleven modules in all.
constexpr const char *tab128[103] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312",
    "132212", "221213", "221312", "231212", "112232", "122132", "122231", "113222",
    "123122", "123221", "223211", "221132", "221231", "213212", "223112", "312131",
    "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321",
    "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121",
    "313121", "211331", "231131", "213113", "213311", "213131", "311123", "311321",
    "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224",
    "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113",
    "114311", "411113", "411311", "113141", "114131", "311141", "411131",
};
// clang-format on
constexpr const char *kInicio128C = "11010011100";  // start C, symbol value 105
constexpr const char *kFim128 = "1100011101011";
constexpr int kValorInicio128C = 105;

// Code 39 (ISO/IEC 16388) without its punctuation characters: nine elements,
// bar first, narrow 1 module, wide 2.
constexpr const char s39[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ*";
// clang-format off
constexpr const char *tab39[37] = {
    "nnnwwnwnn", "wnnwnnnnw", "nnwwnnnnw", "wnwwnnnnn", "nnnwwnnnw", "wnnwwnnnn",
    "nnwwwnnnn", "nnnwnnwnw", "wnnwnnwnn", "nnwwnnwnn", "wnnnnwnnw", "nnwnnwnnw",
    "wnwnnwnnn", "nnnnwwnnw", "wnnnwwnnn", "nnwnwwnnn", "nnnnnwwnw", "wnnnnwwnn",
    "nnwnnwwnn", "nnnnwwwnn", "wnnnnnnww", "nnwnnnnww", "wnwnnnnwn", "nnnnwnnww",
    "wnnnwnnwn", "nnwnwnnwn", "nnnnnnwww", "wnnnnnwwn", "nnwnnnwwn", "nnnnwnwwn",
    "wwnnnnnnw", "nwwnnnnnw", "wwwnnnnnn", "nwnnwnnnw", "wwnnwnnnn", "nwwnwnnnn",
    "nwnnwnwnn",
};
// clang-format on
constexpr const char *kIntervalo39 = "00";

void PoeBit(Padrao &p, char c) {
    if (c == '1') p.bytes[p.byte] |= static_cast<unsigned char>(0x80 >> p.bit);
    if (++p.bit == 8) {
        ++p.byte;
        p.bit = 0;
    }
}

void PoeSeq(Padrao &p, const char *s) {
    while (*s != '\0')
        PoeBit(p, *s++);
}

void PoeModulos(Padrao &p, char c, int n) {
    while (n-- > 0)
        PoeBit(p, c);
}

// Hands the pattern to the caller: its bytes and one zero byte.
int Entrega(const Padrao &p, unsigned char *out, int modulos) {
    int bytes = (modulos + 7) / 8;
    std::memcpy(out, p.bytes, bytes);
    out[bytes] = 0;
    return modulos;
}

bool SoDigitos(const char *s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
    }
    return true;
}

int Digito(char c) {
    return c - '0';
}

// Bar and space couples of a Code 128 symbol.
void PoeSimbolo128(Padrao &p, int valor) {
    const char *larguras = tab128[valor];
    for (int i = 0; i < 6; i += 2) {
        PoeModulos(p, '1', Digito(larguras[i]));
        PoeModulos(p, '0', Digito(larguras[i + 1]));
    }
}

}  // namespace

extern "C" {

int i25(const char *text, unsigned char *out) {
    size_t n = std::strlen(text);
    size_t copia = n + n % 2;
    if (copia > static_cast<size_t>((kMaxModulos - 9) / 9) || !SoDigitos(text, n)) return -1;

    char digitos[kMaxCopia + 1];
    digitos[0] = '0';
    std::memcpy(digitos + n % 2, text, n + 1);

    Padrao p;
    PoeSeq(p, "1010");
    for (size_t i = 0; i < copia; i += 2) {
        const char *barras = tab25[Digito(digitos[i])];
        const char *espacos = tab25[Digito(digitos[i + 1])];
        for (int e = 0; e < 5; ++e) {
            PoeModulos(p, '1', Digito(barras[e]));
            PoeModulos(p, '0', Digito(espacos[e]));
        }
    }
    PoeSeq(p, "11101");
    return Entrega(p, out, 9 * static_cast<int>(copia) + 9);
}

int code128c(const char *text, unsigned char *out) {
    size_t n = std::strlen(text);
    if (n % 2 != 0 || n > kMaxCopia - 1 || !SoDigitos(text, n)) return -1;

    Padrao p;
    PoeSeq(p, kInicio128C);
    int soma = kValorInicio128C;
    int peso = 1;
    for (size_t i = 0; i < n; i += 2, ++peso) {
        int valor = 10 * Digito(text[i]) + Digito(text[i + 1]);
        soma += valor * peso;
        PoeSimbolo128(p, valor);
    }
    PoeSimbolo128(p, soma % 103);
    PoeSeq(p, kFim128);
    return Entrega(p, out, 11 * static_cast<int>(n / 2) + 35);
}

int code39(const char *text, unsigned char *out) {
    size_t n = std::strlen(text);
    if (n + 2 > static_cast<size_t>(kMaxModulos / 14)) return -1;
    for (size_t i = 0; i < n; ++i) {
        if (std::strchr(s39, text[i]) == nullptr) return -1;
    }

    char moldurado[kMaxCopia + 1];
    moldurado[0] = '*';
    std::memcpy(moldurado + 1, text, n);
    moldurado[n + 1] = '*';
    moldurado[n + 2] = '\0';

    Padrao p;
    for (const char *c = moldurado; *c != '\0'; ++c) {
        const char *elementos = tab39[std::strchr(s39, *c) - s39];
        char cor = '1';
        for (int e = 0; e < 9; ++e) {
            PoeModulos(p, cor, elementos[e] == 'w' ? 2 : 1);
            cor = cor == '1' ? '0' : '1';
        }
        PoeSeq(p, kIntervalo39);
    }
    return Entrega(p, out, 14 * static_cast<int>(n + 2));
}

}  // extern "C"
