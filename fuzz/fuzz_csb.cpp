// The scrambler on any text: unscrambling any hexadecimal text stays within
// its result buffer, and the scrambled form of a text, written as hexadecimal
// pairs, unscrambles to the text.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <folimar/csb.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    std::string texto(reinterpret_cast<const char *>(dados), tamanho);
    texto.resize(std::strlen(texto.c_str()));

    const char *plano = sp_decrypt(texto.c_str());
    if (std::strlen(plano) > 256) std::abort();

    int n = -1;
    const char *embaralhado = sp_crypt(texto.c_str(), &n);
    const size_t esperado = texto.size() < 256 ? texto.size() : 256;
    if (n != static_cast<int>(esperado)) std::abort();
    std::string hex;
    for (int i = 0; i < n; ++i) {
        char par[3];
        std::snprintf(par, sizeof par, "%02X", static_cast<unsigned char>(embaralhado[i]));
        hex += par;
    }
    if (texto.compare(0, esperado, sp_decrypt(hex.c_str())) != 0) std::abort();
    return 0;
}
