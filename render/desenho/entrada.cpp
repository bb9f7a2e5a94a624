/*
 * Feeds the renderer its input as views into the reader's own buffer: open once, read until false,
 * then close.
 */
#include "render/desenho/entrada.h"

#include <fcntl.h>
#include <unistd.h>

#include "base/descritores.h"

bool AbreEntrada(const std::string &nome, Entrada &e, std::string &erro) {
    e.nome = nome;
    // Only the exact name "-" means standard input; a file so named is still reachable as "./-".
    if (nome == "-") {
        // A closed standard input is held with /dev/null: no stream.
        if (EstavaFechado(STDIN_FILENO)) {
            erro = "Erro na abertura do arquivo [-]";
            return false;
        }
        AbreLeitor(*e.leitor, 0, false);
        return true;
    }
    const int fd = ::open(nome.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        erro = "Erro na abertura do arquivo [" + nome + "]";
        return false;
    }
    AbreLeitor(*e.leitor, fd, true);
    return true;
}

bool LeEntrada(Entrada &e, std::string_view &bloco, std::string &erro) {
    // The previous block is given up only here, since the caller's view pointed into it until now.
    AvancaLeitor(*e.leitor, JanelaLeitor(*e.leitor).size());
    switch (EncheLeitor(*e.leitor)) {
        case Leitura::Dados:
            bloco = JanelaLeitor(*e.leitor);
            return true;
        case Leitura::Fim:
            // `erro` stays untouched, so a caller that passes it empty can tell the end from a
            // failure.
            return false;
        case Leitura::Erro:
            break;
    }
    erro = "Erro na leitura do arquivo [" + e.nome + "]";
    return false;
}

void FechaEntrada(Entrada &e) {
    FechaLeitor(*e.leitor);
}
