// The buffered file reader: a descriptor read through a buffer of 64 KiB
// that the caller looks into directly. Finding a line is one search of the
// buffered bytes instead of a call per byte, and asking for the position or
// returning to a position already read is plain arithmetic, where a stdio
// stream would ask the system each time. NUL bytes are ordinary bytes.
//
// A read that fails is told apart from the end of the file: the refill
// reports Leitura::Erro, and the reader keeps the error number of its first
// failed read in `erro` (ErroLeitor) until it is opened again, so a caller
// that treats both alike while reading can still tell afterwards. After a
// failed read the reader reads nothing more: every refill is Erro. EINTR and
// EAGAIN are no failures; the read is made again (for EAGAIN once the
// descriptor has bytes).
//
// A reader is a variable of the module that reads (the spool splitter, the
// page-file reader); it is not copied.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t kTamanhoLeitor = 1 << 16;

struct Leitor {
    int fd = -1;
    bool proprio = false;       // the descriptor is closed by FechaLeitor
    bool posicionavel = false;  // false for a pipe: only the position at hand can be moved to
    int erro = 0;               // error number of the first failed read, 0 if none
    off_t base = 0;             // file offset of buffer[0]
    size_t cheio = 0;           // bytes of the buffer that hold file data
    size_t pos = 0;             // next byte to take, an index into the buffer
    char buffer[kTamanhoLeitor];

    Leitor() = default;
    Leitor(const Leitor &) = delete;
    Leitor &operator=(const Leitor &) = delete;
    ~Leitor();
};

enum class Leitura { Dados, Fim, Erro };

// Starts reading `fd` where its offset stands (closing what the reader held
// before). With `proprio` the reader closes `fd` when it is closed itself.
void AbreLeitor(Leitor &l, int fd, bool proprio);
// Closes the descriptor when it is the reader's own; the reader is then
// empty, with no descriptor, and reads as the end of a file.
void FechaLeitor(Leitor &l);

// Throws away the buffered bytes and reads the next ones: Dados, Fim at the
// end of the file, Erro when the read failed (see ErroLeitor).
Leitura EncheLeitor(Leitor &l);

// Whether the reader has a descriptor.
[[gnu::always_inline]] inline bool LeitorAberto(const Leitor &l) {
    return l.fd >= 0;
}
// The bytes buffered and not yet taken; empty when the buffer needs a refill.
[[gnu::always_inline]] inline std::string_view JanelaLeitor(const Leitor &l) {
    return std::string_view(l.buffer + l.pos, l.cheio - l.pos);
}
// Takes `n` bytes of the window.
[[gnu::always_inline]] inline void AvancaLeitor(Leitor &l, size_t n) {
    l.pos += n;
}
// The next byte, or -1 at the end of the file or on a read error.
[[gnu::always_inline]] inline int ByteLeitor(Leitor &l) {
    if (l.pos == l.cheio && EncheLeitor(l) != Leitura::Dados) return -1;
    return static_cast<unsigned char>(l.buffer[l.pos++]);
}
// File offset of the next byte to take.
[[gnu::always_inline]] inline off_t PosicaoLeitor(const Leitor &l) {
    return l.base + static_cast<off_t>(l.pos);
}
// Error number of the first failed read since the reader was opened, 0 if none.
[[gnu::always_inline]] inline int ErroLeitor(const Leitor &l) {
    return l.erro;
}

// Reads the next line: bytes up to and including a line feed, at most
// `maximo` of them (a longer line comes in pieces). False with `linha` empty
// at the end of the file or on a read error.
bool LeLinhaLeitor(Leitor &l, std::string &linha, size_t maximo = std::string::npos);

// Appends the rest of the file to `texto`, taking at most `maximo` bytes:
// Fim once the end of the file is reached, Erro when a read failed (see
// ErroLeitor), Dados when the file holds more than `maximo` bytes (an endless
// source such as /dev/zero among them), what was read up to the limit kept.
Leitura LeRestoLeitor(Leitor &l, std::string &texto, size_t maximo);

// Moves to `offset`: within the buffer without a system call. 0, or -1 when
// the file cannot be moved there (a pipe, a negative offset), the position
// then unchanged.
int MoveLeitorParaFora(Leitor &l, off_t offset);
[[gnu::always_inline]] inline int MoveLeitor(Leitor &l, off_t offset) {
    // The common case, a return to a line of the buffer, costs a comparison.
    if (l.posicionavel && offset >= l.base && offset <= l.base + static_cast<off_t>(l.cheio)) {
        l.pos = static_cast<size_t>(offset - l.base);
        return 0;
    }
    return MoveLeitorParaFora(l, offset);
}

// The size of the file, or -1 when it cannot be repositioned. The position
// is unchanged.
off_t TamanhoLeitor(Leitor &l);
