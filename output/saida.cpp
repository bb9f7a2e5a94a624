#include "output/saida.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/buffer.h"
#include "base/escrita.h"

namespace {

constexpr size_t kLimiteBuffer = 1 << 16;

void GravaTudo(Saida &s, const char *p, size_t n) {
    // Standard error may be fully buffered (the trace build buffers it):
    // what was written there before these bytes goes out first.
    std::fflush(stderr);
    if (!s.falhou && !EscreveTudo(s.fd, p, n)) s.falhou = true;
}

void Esvazia(Saida &s) {
    if (s.pendente.usado > 0) GravaTudo(s, s.pendente.bytes.get(), s.pendente.usado);
    EsvaziaBuffer(s.pendente);
}

}  // namespace

Saida::~Saida() {
    if (propria) ::close(fd);
}

void EscreveSaida(Saida &s, std::string_view bytes) {
    if (bytes.size() > kLimiteBuffer - s.pendente.usado) {
        Esvazia(s);
        if (bytes.size() > kLimiteBuffer) {
            GravaTudo(s, bytes.data(), bytes.size());
            return;
        }
    }
    AnexaBuffer(s.pendente, bytes);
}

Redirecionamento RedirecionaSaida(Saida &s, const char *caminho, const Identidade *entradas,
                                  size_t n) {
    Esvazia(s);
    // Not truncated on opening: whether the file may be written is settled
    // first, and a file refused is left exactly as it was.
    int fd = ::open(caminho, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return Redirecionamento::Erro;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return Redirecionamento::Erro;
    }
    // Only a regular file loses its bytes to O_TRUNC and can be shared by two
    // runs; /dev/null or a terminal is neither an input nor a document.
    if (S_ISREG(st.st_mode)) {
        for (size_t i = 0; i < n; ++i) {
            if (entradas[i].dispositivo == st.st_dev && entradas[i].inode == st.st_ino) {
                ::close(fd);
                return Redirecionamento::Entrada;
            }
        }
        // An open-file-description lock: held as long as this descriptor,
        // and seen by every other run, on NFS too. A file system that keeps
        // no locks at all is written without one, as it was before.
        struct flock trava {};
        trava.l_type = F_WRLCK;
        trava.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &trava) != 0 && (errno == EAGAIN || errno == EACCES)) {
            ::close(fd);
            return Redirecionamento::EmUso;
        }
        if (::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return Redirecionamento::Erro;
        }
    }
    if (s.propria) ::close(s.fd);
    s.fd = fd;
    s.propria = true;
    return Redirecionamento::Feito;
}

int DescarregaSaida(Saida &s) {
    Esvazia(s);
    return s.falhou ? -1 : 0;
}

int FechaSaida(Saida &s) {
    Esvazia(s);
    int r = s.falhou ? -1 : 0;
    // Some file systems report a failed write only here (NFS, a quota). On
    // Linux the descriptor is gone even when close is interrupted, and
    // nothing was lost then.
    if (s.propria && ::close(s.fd) != 0 && errno != EINTR) r = -1;
    s.fd = STDOUT_FILENO;
    s.propria = false;
    s.falhou = false;
    return r;
}
