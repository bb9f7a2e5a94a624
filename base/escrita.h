// Writing a whole block to a descriptor, as the converter's output stream and
// the renderer's standard output both do. A write cut short by a signal goes
// on, and a non-blocking descriptor (one the caller handed over so) that is
// full for now is waited for with poll(), not taken for a broken one. The
// module keeps no state.
#pragma once

#include <cstddef>

// Writes the `n` bytes at `p` to `fd`. False at the first write that fails or
// takes nothing (one that took nothing would never finish).
bool EscreveTudo(int fd, const char *p, size_t n);
