#include "render/imagens.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <folimar/bmp.h>

namespace {

// Images kept at a time: a page uses few, and the run must not grow.
constexpr size_t kMaximo = 16;
// Larger bitmaps are no logo or signature; refusing them bounds the memory.
constexpr long long kPixelsMaximos = 64LL << 20;

unsigned char Inverte(unsigned char b) {
    b = static_cast<unsigned char>((b & 0xf0) >> 4 | (b & 0x0f) << 4);
    b = static_cast<unsigned char>((b & 0xcc) >> 2 | (b & 0x33) << 2);
    return static_cast<unsigned char>((b & 0xaa) >> 1 | (b & 0x55) << 1);
}

unsigned Le16(const unsigned char *p) {
    return p[0] | (p[1] << 8u);
}

ImagemCarregada CarregaBmp(const std::string &caminho, const unsigned char *cabecalho, size_t n) {
    ImagemCarregada im;
    // The loader takes every file as one bit per pixel; another depth would
    // come out as noise, so it is refused here (bits per pixel at offset 28).
    if (n < 30 || Le16(cabecalho + 28) != 1) {
        im.erro = "nao e um BMP monocromatico";
        return im;
    }
    int largura = 0, altura = 0, linha = 0;
    unsigned char *bits = CarregaBitmap(caminho.c_str(), &largura, &altura, &linha);
    if (bits == nullptr) {
        im.erro = "BMP ilegivel";
        return im;
    }
    std::unique_ptr<unsigned char, decltype(&std::free)> dono(bits, std::free);
    // A negative height marks rows stored top-down, which the loader has
    // turned bottom-up.
    const bool de_cima = altura < 0;
    const long long linhas = altura < 0 ? -static_cast<long long>(altura) : altura;
    if (linhas == 0 || static_cast<long long>(largura) * linhas > kPixelsMaximos) {
        im.erro = "BMP de tamanho invalido";
        return im;
    }
    // The loader gives whole rows of the pixel data; a file may hold fewer
    // rows than its height says. It reads no colour table either: which of
    // the two colours is black is read here, from the two entries after
    // the info header (blue, green, red, reserved each).
    FILE *f = std::fopen(caminho.c_str(), "rb");
    long long tamanho_dados = 0;
    bool set_e_preto = false;
    if (f != nullptr) {
        unsigned char h[18];
        if (std::fread(h, 1, sizeof h, f) == sizeof h) {
            const long long total =
                h[2] | h[3] << 8 | h[4] << 16 | static_cast<long long>(h[5]) << 24;
            const long long inicio =
                h[10] | h[11] << 8 | h[12] << 16 | static_cast<long long>(h[13]) << 24;
            const long long info =
                h[14] | h[15] << 8 | h[16] << 16 | static_cast<long long>(h[17]) << 24;
            tamanho_dados = total - inicio;
            unsigned char cores[8];
            if (info >= 12 && info < inicio &&
                std::fseek(f, static_cast<long>(14 + info), SEEK_SET) == 0 &&
                std::fread(cores, 1, sizeof cores, f) == sizeof cores)
                set_e_preto = cores[0] + cores[1] + cores[2] > cores[4] + cores[5] + cores[6];
        }
        std::fclose(f);
    }
    const long long disponiveis = linha > 0 ? tamanho_dados / linha : 0;
    const int h = static_cast<int>(std::min(linhas, disponiveis));
    if (h <= 0) {
        im.erro = "BMP sem linhas";
        return im;
    }
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_A1, largura, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        im.erro = "BMP de tamanho invalido";
        return im;
    }
    cairo_surface_flush(s);
    unsigned char *destino = cairo_image_surface_get_data(s);
    const int passo = cairo_image_surface_get_stride(s);
    const int bytes = std::min(passo, linha);
    // The result holds `disponiveis` rows, bottom row of the picture first
    // unless the file stored them top-down.
    for (int y = 0; y < h; ++y) {
        const long long origem = de_cima ? disponiveis - 1 - y : disponiveis - h + y;
        const unsigned char *o = bits + origem * linha;
        unsigned char *d = destino + static_cast<long long>(y) * passo;
        std::memset(d, 0, static_cast<size_t>(passo));
        // The mask is set where the picture is black. Cairo keeps the first
        // pixel in the low bit on this machine's byte order, the BMP in the
        // high bit.
        for (int b = 0; b < bytes; ++b)
            d[b] = Inverte(set_e_preto ? o[b] : static_cast<unsigned char>(~o[b]));
    }
    cairo_surface_mark_dirty(s);
    im.superficie = s;
    im.mascara = true;
    im.largura = largura;
    im.altura = h;
    return im;
}

ImagemCarregada CarregaPng(const std::string &caminho) {
    ImagemCarregada im;
    cairo_surface_t *s = cairo_image_surface_create_from_png(caminho.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        im.erro = "PNG ilegivel";
        return im;
    }
    im.superficie = s;
    im.largura = cairo_image_surface_get_width(s);
    im.altura = cairo_image_surface_get_height(s);
    return im;
}

ImagemCarregada CarregaArquivo(const std::string &caminho) {
    ImagemCarregada im;
    FILE *f = std::fopen(caminho.c_str(), "rb");
    if (f == nullptr) {
        im.erro = "arquivo nao encontrado";
        return im;
    }
    unsigned char cabecalho[32];
    const size_t n = std::fread(cabecalho, 1, sizeof cabecalho, f);
    std::fclose(f);
    if (n >= 2 && cabecalho[0] == 'B' && cabecalho[1] == 'M')
        return CarregaBmp(caminho, cabecalho, n);
    if (n >= 8 && std::memcmp(cabecalho, "\x89PNG\r\n\x1a\n", 8) == 0) return CarregaPng(caminho);
    im.erro = "formato de imagem desconhecido (BMP monocromatico ou PNG)";
    return im;
}

}  // namespace

namespace {

void Libera(ImagemCarregada &im) {
    if (im.padrao != nullptr) cairo_pattern_destroy(im.padrao);
    if (im.superficie != nullptr) cairo_surface_destroy(im.superficie);
    im.padrao = nullptr;
    im.superficie = nullptr;
}

}  // namespace

Imagens::~Imagens() {
    for (auto &[nome, im] : cache_)
        Libera(im);
}

const ImagemCarregada &Imagens::Carrega(const std::string &arquivo) {
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->first == arquivo) {
            cache_.splice(cache_.begin(), cache_, it);
            return cache_.front().second;
        }
    }
    if (cache_.size() >= kMaximo) {
        Libera(cache_.back().second);
        cache_.pop_back();
    }
    std::string caminho = arquivo;
    if (arquivo.empty() || arquivo[0] != '/') caminho = pasta_ + "/" + arquivo;
    ImagemCarregada im = arquivo.empty()
                             ? ImagemCarregada{nullptr, nullptr, false, 0, 0, "sem nome"}
                             : CarregaArquivo(caminho);
    if (im.superficie != nullptr) {
        // The PDF surface stores an image once however many pages show it,
        // when the image says who it is.
        static std::atomic<unsigned long> contador{0};
        const std::string id = "folimar-" + std::to_string(++contador);
        auto *copia = static_cast<unsigned char *>(std::malloc(id.size()));
        std::memcpy(copia, id.data(), id.size());
        cairo_surface_set_mime_data(im.superficie, CAIRO_MIME_TYPE_UNIQUE_ID, copia, id.size(),
                                    std::free, copia);
        im.padrao = cairo_pattern_create_for_surface(im.superficie);
    }
    cache_.emplace_front(arquivo, std::move(im));
    return cache_.front().second;
}
