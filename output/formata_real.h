// Two-decimal formatting: a number written as "%.2f" writes it, without
// printf. Every number of the XML page description passes here; the module
// keeps no state.
#pragma once

#include <cstddef>
#include <string>

// Room that any double takes in "%.2f" (at most 309 integer digits).
constexpr size_t kRealMaximo = 320;

// Writes `valor` as "%.2f" does at `destino`, which has room for kRealMaximo
// bytes; returns the length. No terminator is written.
size_t EscreveReal(double valor, char *destino);
// The same, appended to `destino`.
void FormataReal(double valor, std::string &destino);
