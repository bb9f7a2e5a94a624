// The document output stream. The XML writer, the rounded rectangle, the
// signature text and the job loop all write through one, so their bytes keep
// the order in which they were produced. Standard output by default.
//
// A `Saida` holds the descriptor written to (and closes it when it opened
// it), the bytes not yet written, and whether a write has failed; a run of
// the converter owns one and hands it to whatever writes.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string_view>

#include "base/buffer.h"

struct Saida {
    Saida() = default;
    // A stream onto `fd`, which stays the caller's: tests and in-process runs.
    explicit Saida(int descritor) : fd(descritor) {}
    // A file that RedirecionaSaida opened is closed; what is still buffered
    // is not written (FechaSaida writes it).
    ~Saida();
    Saida(const Saida &) = delete;
    Saida &operator=(const Saida &) = delete;

    int fd = STDOUT_FILENO;
    bool propria = false;  // `fd` was opened by RedirecionaSaida and is closed here
    bool falhou = false;
    // The bytes not yet written, at most 64 KiB of them: written out when
    // the next bytes would not fit.
    Buffer pendente;
};

// Appends bytes to the stream (buffered; see DescarregaSaida).
void EscreveSaida(Saida &s, std::string_view bytes);

// A file by device and inode number, as stat gives them.
struct Identidade {
    dev_t dispositivo;
    ino_t inode;
};

enum class Redirecionamento {
    Feito,
    Erro,     // the file cannot be opened or emptied (errno is kept)
    Entrada,  // it is one of `entradas`
    EmUso,    // another process holds it
};

// Makes the file at `caminho` the stream from now on, created when missing;
// what was buffered for the previous stream is written there first. A
// regular file is emptied only after it has been found to be none of the `n`
// input files `entradas` and it has been locked for this process, so a file
// refused keeps every byte.
Redirecionamento RedirecionaSaida(Saida &s, const char *caminho, const Identidade *entradas,
                                  size_t n);

// Writes everything buffered. 0 on success, -1 once any write has failed.
int DescarregaSaida(Saida &s);

// Writes everything buffered, closes a file that RedirecionaSaida opened and
// goes back to standard output. 0, or -1 when a write or the close failed.
int FechaSaida(Saida &s);
