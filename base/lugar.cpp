/*
 * Puts together the text naming a place in the output, with a bill's key passed through
 * ChaveMostrada so that a line feed in it cannot split the message.
 */
#include "base/lugar.h"

std::string NomeDoLugar(const Lugar &l) {
    std::string s = "job " + std::to_string(l.job);
    if (l.pagina > 0) s += ", pagina " + std::to_string(l.pagina);
    if (l.conta != nullptr) s += ", conta " + ChaveMostrada(*l.conta);
    return s;
}

std::string ChaveMostrada(std::string_view chave) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (char ch : chave) {
        // Unsigned, since a negative char would pass the test below 0x20 and index kHex wrongly:
        // 0xE7 stays as it is, 0x0A becomes %0A.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) {
            s += '%';
            s += kHex[c >> 4];
            s += kHex[c & 15];
        } else {
            s += ch;
        }
    }
    return s;
}
