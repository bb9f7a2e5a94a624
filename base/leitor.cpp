#include "base/leitor.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

Leitor::~Leitor() {
    FechaLeitor(*this);
}

void AbreLeitor(Leitor &l, int fd, bool proprio) {
    FechaLeitor(l);
    l.fd = fd;
    l.proprio = proprio;
    const off_t inicio = ::lseek(fd, 0, SEEK_CUR);
    l.posicionavel = inicio >= 0;
    l.base = inicio >= 0 ? inicio : 0;
}

void FechaLeitor(Leitor &l) {
    if (l.fd >= 0 && l.proprio) ::close(l.fd);
    l.fd = -1;
    l.proprio = false;
    l.posicionavel = false;
    l.erro = 0;
    l.base = 0;
    l.cheio = 0;
    l.pos = 0;
}

Leitura EncheLeitor(Leitor &l) {
    l.base += static_cast<off_t>(l.cheio);
    l.cheio = 0;
    l.pos = 0;
    if (l.fd < 0) return Leitura::Fim;
    // After a failed read nothing more is read: bytes that came after the
    // ones lost would join a line cut short, and make two lines of one.
    if (l.erro != 0) return Leitura::Erro;
    for (;;) {
        const ssize_t n = ::read(l.fd, l.buffer, sizeof l.buffer);
        if (n > 0) {
            l.cheio = static_cast<size_t>(n);
            return Leitura::Dados;
        }
        if (n == 0) return Leitura::Fim;
        if (errno == EINTR) continue;
        // A non-blocking descriptor (a pipe set so by whoever handed it on)
        // has nothing for now: wait for it, as a blocking one would.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            struct pollfd espera = {l.fd, POLLIN, 0};
            if (::poll(&espera, 1, -1) >= 0 || errno == EINTR) continue;
        }
        l.erro = errno != 0 ? errno : EIO;
        return Leitura::Erro;
    }
}

Leitura LeRestoLeitor(Leitor &l, std::string &texto, size_t maximo) {
    size_t lidos = 0;
    for (;;) {
        if (l.pos == l.cheio) {
            const Leitura r = EncheLeitor(l);
            if (r != Leitura::Dados) return r;
        }
        const std::string_view janela = JanelaLeitor(l);
        if (janela.size() > maximo - lidos) {
            texto.append(janela.substr(0, maximo - lidos));
            AvancaLeitor(l, maximo - lidos);
            return Leitura::Dados;
        }
        texto.append(janela);
        lidos += janela.size();
        AvancaLeitor(l, janela.size());
    }
}

bool LeLinhaLeitor(Leitor &l, std::string &linha, size_t maximo) {
    linha.clear();
    while (linha.size() < maximo) {
        if (l.pos == l.cheio && EncheLeitor(l) != Leitura::Dados) break;
        const char *inicio = l.buffer + l.pos;
        const size_t janela = std::min(l.cheio - l.pos, maximo - linha.size());
        const char *nl = static_cast<const char *>(std::memchr(inicio, '\n', janela));
        const size_t n = nl != nullptr ? static_cast<size_t>(nl - inicio) + 1 : janela;
        linha.append(inicio, n);
        l.pos += n;
        if (nl != nullptr) break;
    }
    return !linha.empty();
}

// MoveLeitor's other cases: a pipe, or an offset outside the buffer.
int MoveLeitorParaFora(Leitor &l, off_t offset) {
    if (offset >= l.base && offset <= l.base + static_cast<off_t>(l.cheio)) {
        if (!l.posicionavel) return offset == PosicaoLeitor(l) ? 0 : -1;
        l.pos = static_cast<size_t>(offset - l.base);
        return 0;
    }
    if (!l.posicionavel || offset < 0 || ::lseek(l.fd, offset, SEEK_SET) != offset) return -1;
    l.base = offset;
    l.cheio = 0;
    l.pos = 0;
    return 0;
}

off_t TamanhoLeitor(Leitor &l) {
    if (!l.posicionavel) return -1;
    // The descriptor stands at the end of the buffered bytes; it goes back
    // there after the size has been taken.
    const off_t tamanho = ::lseek(l.fd, 0, SEEK_END);
    ::lseek(l.fd, l.base + static_cast<off_t>(l.cheio), SEEK_SET);
    return tamanho;
}
