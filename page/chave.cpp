/*
 * Carries a key of any bytes through a processing instruction and back. InstrucaoDeChave wraps
 * what CodificaChave escapes into a whole line, DecodificaChave undoes the escape, and
 * ChaveDoValor cuts a key out of its padded field. The functions share no state beyond the two hex
 * helpers.
 */
#include "page/chave.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int ValorHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string CodificaChave(std::string_view chave) {
    std::string s;
    s.reserve(chave.size());
    for (char ch : chave) {
        // Unsigned before the shift: a negative char would index kHex below zero. 0xE7 gives 14
        // and 7, so "%E7".
        const auto c = static_cast<unsigned char>(ch);
        if (ByteLivreDaChave(c)) {
            s += ch;
        } else {
            s += '%';
            s += kHex[c >> 4];
            s += kHex[c & 15];
        }
    }
    return s;
}

std::string DecodificaChave(std::string_view valor) {
    // Trimmed before decoding, so a blank of the key itself, still "%20" here, survives at either
    // end.
    const auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!valor.empty() && branco(valor.front()))
        valor.remove_prefix(1);
    while (!valor.empty() && branco(valor.back()))
        valor.remove_suffix(1);
    std::string s;
    s.reserve(valor.size());
    for (size_t i = 0; i < valor.size(); ++i) {
        // "%2F" gives 2 * 16 + 15 = 47, the '/'. A '%' with fewer than two bytes after it is
        // copied, and the bound keeps both reads inside.
        if (valor[i] == '%' && i + 2 < valor.size() && ValorHex(valor[i + 1]) >= 0 &&
            ValorHex(valor[i + 2]) >= 0) {
            s += static_cast<char>(ValorHex(valor[i + 1]) * 16 + ValorHex(valor[i + 2]));
            i += 2;
        } else {
            s += valor[i];
        }
    }
    return s;
}

std::string InstrucaoDeChave(std::string_view chave) {
    std::string s = "<?";
    s += kInstrucaoChave;
    const std::string valor = CodificaChave(chave);
    if (!valor.empty()) {
        s += ' ';
        s += valor;
    }
    s += "?>\n";
    return s;
}

std::string ChaveDoValor(std::string_view valor) {
    const size_t ini = valor.find_first_not_of(' ');
    if (ini == std::string_view::npos) return {};
    return std::string(valor.substr(ini, valor.find_last_not_of(' ') - ini + 1));
}
