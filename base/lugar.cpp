#include "base/lugar.h"

std::string NomeDoLugar(const Lugar &l) {
    std::string s = "job " + std::to_string(l.job);
    if (l.pagina > 0) s += ", pagina " + std::to_string(l.pagina);
    return s;
}
