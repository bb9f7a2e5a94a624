// The document output stream. The XML writer, the rounded rectangle, the
// signature text and the job loop all write through it, so their bytes keep
// the order in which they were produced. Standard output by default.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

#include "support/cla.h"

// Appends bytes to the stream (buffered; see DescarregaSaida).
void EscreveSaida(std::string_view bytes);
// Appends the texts of `no` and of every node after it, in order: a flush of
// the page buffer in one call rather than one per fragment.
void EscreveSaidaLista(const Lista *no);
// printf-style convenience over EscreveSaida.
void EscreveSaidaF(const char *formato, ...) __attribute__((format(printf, 1, 2)));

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
