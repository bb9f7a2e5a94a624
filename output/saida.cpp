#include "output/saida.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/buffer.h"
#include "base/escrita.h"

namespace {

int saida_fd = STDOUT_FILENO;
bool saida_propria = false;  // the descriptor was opened here and is closed here
bool saida_falhou = false;
// The bytes not yet written, at most kLimiteBuffer of them: written out when
// the next bytes would not fit.
constexpr size_t kLimiteBuffer = 1 << 16;
Buffer pendente;

void GravaTudo(const char *p, size_t n) {
    // Standard error may be fully buffered (the trace build buffers it):
    // what was written there before these bytes goes out first.
    std::fflush(stderr);
    if (!saida_falhou && !EscreveTudo(saida_fd, p, n)) saida_falhou = true;
}

void Esvazia() {
    if (pendente.usado > 0) GravaTudo(pendente.bytes.get(), pendente.usado);
    EsvaziaBuffer(pendente);
}

}  // namespace

void EscreveSaida(std::string_view bytes) {
    if (bytes.size() > kLimiteBuffer - pendente.usado) {
        Esvazia();
        if (bytes.size() > kLimiteBuffer) {
            GravaTudo(bytes.data(), bytes.size());
            return;
        }
    }
    AnexaBuffer(pendente, bytes);
}

Redirecionamento RedirecionaSaida(const char *caminho, const Identidade *entradas, size_t n) {
    Esvazia();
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
    if (saida_propria) ::close(saida_fd);
    saida_fd = fd;
    saida_propria = true;
    return Redirecionamento::Feito;
}

int DescarregaSaida() {
    Esvazia();
    return saida_falhou ? -1 : 0;
}

int FechaSaida() {
    Esvazia();
    int r = saida_falhou ? -1 : 0;
    // Some file systems report a failed write only here (NFS, a quota). On
    // Linux the descriptor is gone even when close is interrupted, and
    // nothing was lost then.
    if (saida_propria && ::close(saida_fd) != 0 && errno != EINTR) r = -1;
    saida_fd = STDOUT_FILENO;
    saida_propria = false;
    saida_falhou = false;
    return r;
}

void SaidaDescritor(int fd) {
    EsvaziaBuffer(pendente);
    if (saida_propria) ::close(saida_fd);
    saida_fd = fd;
    saida_propria = false;
    saida_falhou = false;
}
