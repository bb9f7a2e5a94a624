// The stream the renderer reads: a file, or standard input for "-", through
// the buffered reader, block by block.
#ifndef FOLIMAR_RENDER_ENTRADA_H
#define FOLIMAR_RENDER_ENTRADA_H

#include <memory>
#include <string>
#include <string_view>

#include "base/leitor.h"

struct Entrada {
    std::unique_ptr<Leitor> leitor = std::make_unique<Leitor>();
    std::string nome;
};

// False, with the message, when the file cannot be opened.
bool AbreEntrada(const std::string &nome, Entrada &e, std::string &erro);

// The next block of the stream in `bloco`, valid until the next call. False
// at the end, and on a read error with the message in `erro`.
bool LeEntrada(Entrada &e, std::string_view &bloco, std::string &erro);

void FechaEntrada(Entrada &e);

#endif
