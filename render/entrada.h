// The stream the renderer reads: a file, or standard input for "-". All
// reading goes through LeEntrada, in blocks.
#ifndef FOLIMAR_RENDER_ENTRADA_H
#define FOLIMAR_RENDER_ENTRADA_H

#include <cstddef>
#include <string>

struct Entrada {
    int fd = -1;
    std::string nome;
    bool propria = false;  // opened here, closed by FechaEntrada
};

// False, with the message, when the file cannot be opened.
bool AbreEntrada(const std::string &nome, Entrada &e, std::string &erro);

// Up to `n` bytes into `destino`: the count, 0 at the end, -1 on an error
// (with the message).
long LeEntrada(Entrada &e, char *destino, size_t n, std::string &erro);

void FechaEntrada(Entrada &e);

#endif
