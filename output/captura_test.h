// Test helper: an output stream onto a temporary file, and what was written
// to it read back.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "output/saida.h"

struct Captura {
    Captura() = default;
    ~Captura() { std::fclose(arquivo); }
    Captura(const Captura &) = delete;
    Captura &operator=(const Captura &) = delete;

    // Everything written since the last call.
    std::string Le() {
        DescarregaSaida(saida);
        const int fd = fileno(arquivo);
        std::string tudo;
        char bloco[4096];
        ::lseek(fd, 0, SEEK_SET);
        for (ssize_t n; (n = ::read(fd, bloco, sizeof bloco)) > 0;)
            tudo.append(bloco, static_cast<size_t>(n));
        ::lseek(fd, 0, SEEK_SET);
        if (::ftruncate(fd, 0) != 0) tudo += "<ftruncate failed>";
        return tudo;
    }

    std::FILE *arquivo = std::tmpfile();
    Saida saida{fileno(arquivo)};
};
