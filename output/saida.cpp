#include "output/saida.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int saida_fd = STDOUT_FILENO;
bool saida_propria = false;  // the descriptor was opened here and is closed here
bool saida_falhou = false;
std::string saida_buf;

constexpr size_t kLimiteBuffer = 1 << 16;

void GravaTudo(const char *p, size_t n)
{
    // Standard error may be fully buffered (the trace build buffers it):
    // what was written there before these bytes goes out first.
    std::fflush(stderr);
    while (n > 0 && !saida_falhou) {
        ssize_t k = ::write(saida_fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        // A write that takes nothing would never finish: count it as a failure.
        if (k <= 0) {
            saida_falhou = true;
            return;
        }
        p += k;
        n -= static_cast<size_t>(k);
    }
}

void Esvazia()
{
    if (!saida_buf.empty()) GravaTudo(saida_buf.data(), saida_buf.size());
    saida_buf.clear();
}

}  // namespace

void EscreveSaida(std::string_view bytes)
{
    if (saida_buf.size() + bytes.size() > kLimiteBuffer) {
        Esvazia();
        if (bytes.size() > kLimiteBuffer) {
            GravaTudo(bytes.data(), bytes.size());
            return;
        }
    }
    saida_buf.append(bytes);
}

void EscreveSaidaF(const char *formato, ...)
{
    char local[512];
    va_list ap;
    va_start(ap, formato);
    int n = std::vsnprintf(local, sizeof local, formato, ap);
    va_end(ap);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof local) {
        EscreveSaida(std::string_view(local, static_cast<size_t>(n)));
        return;
    }
    std::string grande(static_cast<size_t>(n) + 1, '\0');
    va_start(ap, formato);
    std::vsnprintf(grande.data(), grande.size(), formato, ap);
    va_end(ap);
    grande.pop_back();
    EscreveSaida(grande);
}

int RedirecionaSaida(const char *caminho)
{
    Esvazia();
    int fd = ::open(caminho, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (saida_propria) ::close(saida_fd);
    saida_fd = fd;
    saida_propria = true;
    return 0;
}

int DescarregaSaida()
{
    Esvazia();
    return saida_falhou ? -1 : 0;
}

void SaidaDescritor(int fd)
{
    saida_buf.clear();
    if (saida_propria) ::close(saida_fd);
    saida_fd = fd;
    saida_propria = false;
    saida_falhou = false;
}
