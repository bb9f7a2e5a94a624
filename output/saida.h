// The document output stream. The XML writer, the rounded rectangle, the
// signature text and the job loop all write through it, so their bytes keep
// the order in which they were produced. Standard output by default.
//
// The module owns the descriptor written to (and closes it when it opened
// it), the bytes not yet written, and whether a write has failed.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

// Appends bytes to the stream (buffered; see DescarregaSaida).
void EscreveSaida(std::string_view bytes);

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
Redirecionamento RedirecionaSaida(const char *caminho, const Identidade *entradas, size_t n);

// Writes everything buffered. 0 on success, -1 once any write has failed.
int DescarregaSaida();

// Writes everything buffered, closes a file that RedirecionaSaida opened and
// goes back to standard output. 0, or -1 when a write or the close failed.
int FechaSaida();

// Makes `fd` the stream and forgets any earlier failure; for tests and
// in-process runs. The descriptor is not closed by this module.
void SaidaDescritor(int fd);
