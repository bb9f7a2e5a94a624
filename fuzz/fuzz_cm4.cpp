// The record-file reader on any file: every record fits the caller's buffer
// of 4095 bytes, and reading ends.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <folimar/cm4.h>

#include "fuzz/comum.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    std::string_view bytes(reinterpret_cast<const char *>(dados), tamanho);
    const std::string caminho = GravaArquivo("registros.mf4", bytes);
    std::FILE *fp = nullptr;
    int valor = -1;
    char cabecalho = -1;
    if (mf4_open(caminho.c_str(), &fp, &valor, &cabecalho) != 0) std::abort();
    if (cabecalho != 0 && cabecalho != 1) std::abort();
    if (cabecalho == 0 && valor != 0) std::abort();
    // Exactly the documented size, so a record written past it is seen.
    auto buf = std::make_unique<char[]>(4095);
    char tipo2 = -1;
    // Every record takes at least its two header bytes.
    size_t registros = 0;
    while (mf4_read(fp, buf.get(), &tipo2) == 0) {
        if (tipo2 != 0 && tipo2 != 1) std::abort();
        if (++registros > tamanho / 2) std::abort();
    }
    std::fclose(fp);
    return 0;
}
