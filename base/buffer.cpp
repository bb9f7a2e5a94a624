#include "base/buffer.h"

#include <algorithm>
#include <limits>

#include "base/memoria.h"

void CresceBuffer(Buffer &b, size_t n) {
    // A size no allocation could satisfy is out of memory too, and would
    // overflow the doubling below.
    if (n > std::numeric_limits<size_t>::max() / 4 - b.usado) SemMemoria();
    const size_t capacidade = std::max({2 * b.capacidade, b.usado + n, kBufferInicial});
    std::unique_ptr<char[]> maior(new (std::nothrow) char[capacidade]);
    if (!maior) SemMemoria();
    if (b.usado > 0) std::memcpy(maior.get(), b.bytes.get(), b.usado);
    b.bytes = std::move(maior);
    b.capacidade = capacidade;
}

void LiberaBuffer(Buffer &b) {
    b = Buffer();
}
