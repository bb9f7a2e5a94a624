// The bitmap loader on any file: it either refuses the file or hands back a
// buffer of whole rows that it has filled from the file.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <folimar/bmp.h>

#include "fuzz/comum.h"

namespace {
volatile unsigned sumidouro;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    std::string_view bytes(reinterpret_cast<const char *>(dados), tamanho);
    const std::string caminho = GravaArquivo("imagem.bmp", bytes);
    int largura = -7, altura = -7, linha = -7;
    unsigned char *pixels = CarregaBitmap(caminho.c_str(), &largura, &altura, &linha);
    if (pixels == nullptr) {
        // A refused file leaves the outputs alone.
        if (largura != -7 || altura != -7 || linha != -7) std::abort();
        return 0;
    }
    if (largura < 1 || linha < 4 || linha % 4 != 0) std::abort();
    // The buffer holds pixel-data-size bytes, no more than the file has. All
    // of them are read, so that memcheck sees any byte left unwritten.
    uint32_t tamanho_campo, inicio;
    std::memcpy(&tamanho_campo, dados + 2, 4);
    std::memcpy(&inicio, dados + 10, 4);
    const long long n = static_cast<long long>(tamanho_campo) - inicio;
    if (n <= 0 || n % linha != 0 || n > static_cast<long long>(tamanho)) std::abort();
    unsigned soma = 0;
    for (long long i = 0; i < n; ++i)
        soma += pixels[i];
    sumidouro = soma;
    std::free(pixels);
    return 0;
}
