// Test helper: points the output stream at a temporary file and reads back
// what was written to it.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "output/saida.h"

class Captura {
  public:
    Captura() : arquivo_(std::tmpfile()) { SaidaDescritor(fileno(arquivo_)); }
    ~Captura() {
        SaidaDescritor(STDOUT_FILENO);
        std::fclose(arquivo_);
    }
    Captura(const Captura &) = delete;
    Captura &operator=(const Captura &) = delete;

    // Everything written since the last call.
    std::string Le() {
        DescarregaSaida();
        const int fd = fileno(arquivo_);
        std::string tudo;
        char bloco[4096];
        ::lseek(fd, 0, SEEK_SET);
        for (ssize_t n; (n = ::read(fd, bloco, sizeof bloco)) > 0;)
            tudo.append(bloco, static_cast<size_t>(n));
        ::lseek(fd, 0, SEEK_SET);
        if (::ftruncate(fd, 0) != 0) tudo += "<ftruncate failed>";
        return tudo;
    }

  private:
    std::FILE *arquivo_;
};
