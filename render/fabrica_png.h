// PNG images take far longer per side than PDF pages (a whole page
// rasterised and compressed), and each is a surface of its own: they are
// made on a few threads of their own, a few sides queued at most.
#ifndef FOLIMAR_RENDER_FABRICA_PNG_H
#define FOLIMAR_RENDER_FABRICA_PNG_H

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "render/fila.h"
#include "render/desenho/lado.h"
#include "render/opcoes.h"

struct Alvo;

class FabricaPng {
  public:
    // `avisa`: whether what cannot be drawn is warned about here (a side
    // drawn on a PDF too is warned about there, once).
    FabricaPng(const Opcoes &o, bool avisa);
    ~FabricaPng();
    FabricaPng(const FabricaPng &) = delete;
    FabricaPng &operator=(const FabricaPng &) = delete;

    // Queues the image of a side; false once an image could not be written.
    bool Poe(std::shared_ptr<const Lado> lado);

    // Waits for every image; false, with the first failure's message, when
    // one failed.
    bool Termina(std::string &erro);

  private:
    void Executa();
    bool Png(const Lado &lado, Alvo &alvo, std::string &erro);

    const Opcoes &o_;
    const bool avisa_;
    FilaLimitada<std::shared_ptr<const Lado>> fila_;
    std::vector<std::thread> threads_;
    std::mutex trava_;  // of erro_
    std::string erro_;
};

#endif
