/*
 * Opens, reads and closes the input stream over a plain descriptor, with `propria` telling whether
 * that descriptor is the stream's own to close.
 */
#include "render/entrada.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

bool AbreEntrada(const std::string &nome, Entrada &e, std::string &erro) {
    e.nome = nome;
    if (nome == "-") {
        e.fd = 0;
        e.propria = false;
        return true;
    }
    e.fd = ::open(nome.c_str(), O_RDONLY | O_CLOEXEC);
    if (e.fd < 0) {
        erro = "Erro na abertura do arquivo [" + nome + "]";
        return false;
    }
    e.propria = true;
    return true;
}

long LeEntrada(Entrada &e, char *destino, size_t n, std::string &erro) {
    for (;;) {
        const ssize_t r = ::read(e.fd, destino, n);
        if (r >= 0) return static_cast<long>(r);
        // A signal before any byte arrived is not an error: the read is tried again.
        if (errno == EINTR) continue;
        erro = "Erro na leitura do arquivo [" + e.nome + "]";
        return -1;
    }
}

void FechaEntrada(Entrada &e) {
    // Descriptor 0 taken for "-" stays open, since `propria` is false.
    if (e.propria && e.fd >= 0) ::close(e.fd);
    e.fd = -1;
}
