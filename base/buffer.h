// The growing byte buffer: bytes appended at the end, read as one view,
// emptied without giving its room back. The page buffer, the output stream
// and the trace lines are built in one.
//
// A writer that knows how much it may write asks for room first and writes
// straight into it (ReservaBuffer), then says where it stopped
// (ConfirmaBuffer): no byte is zeroed or copied twice. Out of memory ends the
// process (base/memoria.h).
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

struct Buffer {
    std::unique_ptr<char[]> bytes;
    size_t usado = 0;
    size_t capacidade = 0;
};

// The first room a buffer takes, and the least by which it grows.
constexpr size_t kBufferInicial = 1 << 16;

// Makes room for `n` bytes after the last one (out of line: the rare case).
void CresceBuffer(Buffer &b, size_t n);

// Room for `n` more bytes; returns where they go. Only bytes confirmed by
// ConfirmaBuffer become part of the content.
[[gnu::always_inline]] inline char *ReservaBuffer(Buffer &b, size_t n) {
    if (b.capacidade - b.usado < n) CresceBuffer(b, n);
    return b.bytes.get() + b.usado;
}

// Takes what was written into the reserved room up to `fim`.
[[gnu::always_inline]] inline void ConfirmaBuffer(Buffer &b, const char *fim) {
    b.usado = static_cast<size_t>(fim - b.bytes.get());
}

[[gnu::always_inline]] inline void AnexaBuffer(Buffer &b, std::string_view s) {
    char *d = ReservaBuffer(b, s.size());
    if (!s.empty()) std::memcpy(d, s.data(), s.size());
    b.usado += s.size();
}

[[gnu::always_inline]] inline std::string_view ConteudoBuffer(const Buffer &b) {
    return std::string_view(b.bytes.get(), b.usado);
}

// Forgets the content and keeps the room.
[[gnu::always_inline]] inline void EsvaziaBuffer(Buffer &b) {
    b.usado = 0;
}

// Forgets the content and gives the room back.
void LiberaBuffer(Buffer &b);
