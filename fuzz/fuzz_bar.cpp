// The barcode encoders on any text: a text inside an encoder's contract gives
// the module count that its symbology fixes, any other text -1, and no
// pattern is written past the 257 bytes that the caller provides.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <folimar/bar.h>

namespace {

bool SoDigitos(const std::string &s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool EmCode39(const std::string &s) {
    return s.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ*") == std::string::npos;
}

// Runs one encoder into a buffer of exactly 257 bytes and checks its result.
void Codifica(int (*codificador)(const char *, unsigned char *), const std::string &texto,
              int esperado) {
    auto out = std::make_unique<unsigned char[]>(257);
    std::memset(out.get(), 0xA5, 257);
    int modulos = codificador(texto.c_str(), out.get());
    if (modulos != esperado) std::abort();
    if (modulos < 0) {
        // Refused: the buffer is untouched.
        for (int i = 0; i < 257; ++i)
            if (out[i] != 0xA5) std::abort();
        return;
    }
    const int bytes = (modulos + 7) / 8;
    if (bytes + 1 > 257 || out[bytes] != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    std::string texto(reinterpret_cast<const char *>(dados), tamanho);
    texto.resize(std::strlen(texto.c_str()));
    const int n = static_cast<int>(texto.size());

    const int par = n + n % 2;
    Codifica(i25, texto, SoDigitos(texto) && par <= 226 ? 9 * par + 9 : -1);
    Codifica(code128c, texto, SoDigitos(texto) && n % 2 == 0 && n <= 254 ? 11 * (n / 2) + 35 : -1);
    Codifica(code39, texto, EmCode39(texto) && n <= 144 ? 14 * (n + 2) : -1);
    return 0;
}
