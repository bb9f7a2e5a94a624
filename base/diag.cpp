#include "base/diag.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/buffer.h"

namespace {

DestinoDiag destino;

// Formats into a buffer of the stack, or of the heap when the line is longer,
// and hands the line to `escreve`.
void Formata(void (*escreve)(std::string_view), const char *formato, va_list ap) {
    char local[512];
    va_list copia;
    va_copy(copia, ap);
    const int n = std::vsnprintf(local, sizeof local, formato, copia);
    va_end(copia);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof local) {
        escreve(std::string_view(local, static_cast<size_t>(n)));
        return;
    }
    std::string grande(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(grande.data(), grande.size(), formato, ap);
    grande.pop_back();
    escreve(grande);
}

}  // namespace

DestinoDiag DefineDestinoDiag(const DestinoDiag &novo) {
    const DestinoDiag antigo = destino;
    destino = novo;
    return antigo;
}

void Trace(const char *formato, ...) {
    if (destino.trace == nullptr) return;
    // Most trace lines are fixed words: nothing to interpret.
    if (std::strchr(formato, '%') == nullptr) {
        destino.trace(formato);
        return;
    }
    va_list ap;
    va_start(ap, formato);
    Formata(destino.trace, formato, ap);
    va_end(ap);
}

void TraceValor(std::string_view nome, std::string_view valor) {
    if (destino.trace == nullptr) return;
    // A value is a data line or a format token, so the line nearly always
    // fits on the stack; a longer one goes to a buffer kept for it.
    char local[600];
    static Buffer longa;
    const size_t n = nome.size() + valor.size() + 4;
    char *const inicio = n <= sizeof local ? local : ReservaBuffer(longa, n);
    char *d = inicio;
    std::memcpy(d, nome.data(), nome.size());
    d += nome.size();
    std::memcpy(d, " [", 2);
    d += 2;
    if (!valor.empty()) std::memcpy(d, valor.data(), valor.size());
    d += valor.size();
    std::memcpy(d, "]\n", 2);
    destino.trace(std::string_view(inicio, n));
}

void LogDbg(const char *formato, ...) {
    if (destino.log == nullptr) return;
    va_list ap;
    va_start(ap, formato);
    Formata(destino.log, formato, ap);
    va_end(ap);
}

void Mensagem(std::string_view linha) {
    if (destino.mensagem != nullptr) {
        destino.mensagem(linha);
        return;
    }
    std::fwrite(linha.data(), 1, linha.size(), stderr);
}
