/*
 * Loads the pixel rows of a BMP file into one malloc'ed block that the caller frees. CarregaBitmap
 * owns the file handle, Carrega checks the header fields against each other and against the real
 * file size, and LeLinhas reverses the row order. The outputs are set only on success.
 */
#include <folimar/bmp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The BMP file header and the first three fields of its info header.
constexpr int kCabecalho = 26;
constexpr int kTamanhoArquivo = 2;
constexpr int kInicioPixels = 10;
constexpr int kLargura = 18;
constexpr int kAltura = 22;

uint32_t Le32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

long long TamanhoDoArquivo(FILE *f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    return std::ftell(f);
}

// Reads the rows stored bottom-up into `pixels` top-down.
bool LeLinhas(FILE *f, long long inicio, unsigned char *pixels, long long linhas, long long bytes) {
    if (std::fseek(f, inicio, SEEK_SET) != 0) return false;
    // The first row in the file goes to the highest index: with two rows of 4 bytes it lands at
    // offset 4.
    for (long long i = linhas - 1; i >= 0; --i) {
        size_t n = static_cast<size_t>(bytes);
        if (std::fread(pixels + i * bytes, 1, n, f) != n) return false;
    }
    return true;
}

unsigned char *Carrega(FILE *f, int *width, int *height, int *rowbytes) {
    unsigned char cab[kCabecalho];
    if (std::fread(cab, 1, sizeof cab, f) != sizeof cab) return nullptr;

    long long tamanho = Le32(cab + kTamanhoArquivo);
    long long inicio = Le32(cab + kInicioPixels);
    auto largura = static_cast<int32_t>(Le32(cab + kLargura));
    auto altura = static_cast<int32_t>(Le32(cab + kAltura));
    if (largura < 1) return nullptr;

    // Signed 64-bit arithmetic lets a file size below the data offset come out negative, as 30 -
    // 62 = -32, and be refused.
    long long dados = tamanho - inicio;
    // One bit per pixel, padded to 32-bit words: width 33 gives 64 / 32 * 4 = 8 bytes.
    long long linha = (static_cast<long long>(largura) + 31) / 32 * 4;
    if (dados <= 0 || dados % linha != 0) return nullptr;
    // Checked before allocating, so a size field claiming gigabytes is refused without reserving
    // them.
    if (TamanhoDoArquivo(f) < inicio + dados) return nullptr;

    auto *pixels = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(dados)));
    if (pixels == nullptr) return nullptr;
    if (!LeLinhas(f, inicio, pixels, dados / linha, linha)) {
        std::free(pixels);
        return nullptr;
    }
    *width = largura;
    *height = altura;
    *rowbytes = static_cast<int>(linha);
    return pixels;
}

}  // namespace

extern "C" unsigned char *CarregaBitmap(const char *path, int *width, int *height, int *rowbytes) {
    FILE *f = std::fopen(path, "rb");
    if (f == nullptr) return nullptr;
    unsigned char *pixels = Carrega(f, width, height, rowbytes);
    std::fclose(f);
    return pixels;
}
