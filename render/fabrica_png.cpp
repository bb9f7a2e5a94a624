/*
 * Draws sides as PNG images on a small pool of threads. Poe puts a side in a bounded queue; each
 * thread takes sides in Executa, and Png rasterises and writes one. The first failure's message is
 * kept in `erro_` and stops the queue, so later calls to Poe return false, and Termina hands the
 * message over after joining the threads.
 */
#include "render/fabrica_png.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/threads.h"
#include "render/desenho/desenho.h"
#include "render/desenho/fontes.h"
#include "render/desenho/imagens.h"
#include "render/pdf/arquivo_pdf.h"

namespace {

constexpr unsigned kMaximoThreads = 4;
constexpr size_t kFila = 8;

}  // namespace

FabricaPng::FabricaPng(const Opcoes &o, bool avisa) : o_(o), avisa_(avisa), fila_(kFila) {
    const unsigned nucleos = std::thread::hardware_concurrency();
    // Two cores are left to the rest of the run: 8 cores give 4 threads, 3 give 1, and an unknown
    // count (0) also gives 1.
    const unsigned n = std::clamp(nucleos > 2 ? nucleos - 2 : 1u, 1u, kMaximoThreads);
    // Started in the body, once every member the threads use has been built.
    for (unsigned i = 0; i < n; ++i)
        threads_.push_back(IniciaThread([this] { Executa(); }));
}

// Destroying a thread not yet joined would end the program, so the threads are joined here if
// Termina was not called; the message is dropped.
FabricaPng::~FabricaPng() {
    std::string erro;
    Termina(erro);
}

bool FabricaPng::Poe(std::shared_ptr<const Lado> lado) {
    return fila_.Poe(std::move(lado));
}

bool FabricaPng::Termina(std::string &erro) {
    fila_.Fecha();
    for (auto &t : threads_)
        t.join();
    // Lets Termina run again, as it does from the destructor, without joining twice.
    threads_.clear();
    std::lock_guard<std::mutex> g(trava_);
    if (erro_.empty()) return true;
    erro = erro_;
    return false;
}

void FabricaPng::Executa() {
    // Fonts and images belong to one thread and are reused for all its sides.
    Fontes fontes(o_.dpi / 72.0);
    Imagens imagens(o_.imagens, o_.imagens_absolutas);
    Alvo alvo{.cr = nullptr,
              .fontes = fontes,
              .imagens = imagens,
              .modulo = o_.modulo * 72,
              .formas = false,
              .pixels = true,
              .avisa = avisa_};
    std::shared_ptr<const Lado> lado;
    while (fila_.Tira(lado)) {
        std::string erro;
        if (!Png(*lado, alvo, erro)) {
            {
                std::lock_guard<std::mutex> g(trava_);
                if (erro_.empty()) erro_ = erro;
            }
            // Stops the producers only: this loop still takes what is queued and ends after Fecha.
            fila_.Para();
        }
        lado.reset();
    }
}

bool FabricaPng::Png(const Lado &lado, Alvo &alvo, std::string &erro) {
    const double escala = o_.dpi / 72.0;
    // Rounded up so that no edge is lost: 595 points at 100 dpi are 826.4 pixels, so 827.
    const int w = static_cast<int>(std::ceil(lado.largura * escala));
    const int h = static_cast<int>(std::ceil(lado.altura * escala));
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        erro = "Erro: sem memoria para uma imagem de " + std::to_string(w) + " x " +
               std::to_string(h) + " pixels (--dpi " + std::to_string(static_cast<int>(o_.dpi)) +
               ")";
        return false;
    }
    cairo_t *cr = cairo_create(s);
    // A new surface is all zeros, which is black in RGB24, so the paper is painted first.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, escala, escala);
    alvo.cr = cr;
    DesenhaLado(lado, alvo);
    // Asked while the context in `alvo.cr` still exists.
    erro = ErroDeDesenho(alvo, lado);
    cairo_destroy(cr);
    if (!erro.empty()) {
        cairo_surface_destroy(s);
        return false;
    }
    char nome[32];
    std::snprintf(nome, sizeof nome, "/pagina-%06ld.png", lado.global);
    const std::string caminho = o_.png + nome;
    const bool ok = GravaPng(s, caminho, erro);
    cairo_surface_destroy(s);
    return ok;
}
