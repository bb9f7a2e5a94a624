#include "base/inteiro.h"

#include <climits>

int LeInteiro(std::string_view texto) {
    size_t i = 0;
    while (i < texto.size() && (texto[i] == ' ' || (texto[i] >= '\t' && texto[i] <= '\r')))
        ++i;
    bool negativo = false;
    if (i < texto.size() && (texto[i] == '+' || texto[i] == '-')) negativo = texto[i++] == '-';
    // Held just past INT_MAX once it gets there, so any number of digits fits.
    constexpr long long kTeto = static_cast<long long>(INT_MAX) + 1;
    long long valor = 0;
    for (; i < texto.size() && texto[i] >= '0' && texto[i] <= '9'; ++i) {
        valor = valor * 10 + (texto[i] - '0');
        if (valor > kTeto) valor = kTeto;
    }
    if (negativo) return static_cast<int>(-valor);
    return valor > INT_MAX ? INT_MAX : static_cast<int>(valor);
}
