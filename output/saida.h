// The document output stream. The XML writer, the rounded rectangle, the
// signature text and the job loop all write through it, so their bytes keep
// the order in which they were produced. Standard output by default.
#pragma once

#include <string_view>

#include "support/cla.h"

// Appends bytes to the stream (buffered; see DescarregaSaida).
void EscreveSaida(std::string_view bytes);
// Appends the texts of `no` and of every node after it, in order: a flush of
// the page buffer in one call rather than one per fragment.
void EscreveSaidaLista(const Lista *no);
// printf-style convenience over EscreveSaida.
void EscreveSaidaF(const char *formato, ...) __attribute__((format(printf, 1, 2)));

// Creates (or truncates) the file at `caminho` and makes it the stream from
// now on; what was buffered for the previous stream is written there first.
// 0 on success, -1 when the file cannot be created (errno is kept).
int RedirecionaSaida(const char *caminho);

// Writes everything buffered. 0 on success, -1 once any write has failed.
int DescarregaSaida();

// Makes `fd` the stream and forgets any earlier failure; for tests and
// in-process runs. The descriptor is not closed by this module.
void SaidaDescritor(int fd);
