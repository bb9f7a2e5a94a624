/*
 * Fills closed standard descriptors with /dev/null, records which they were, and recognises the
 * errors that mean no descriptor is left.
 */
#include "base/descritores.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool fechados[3] = {false, false, false};

}  // namespace

void ReservaDescritoresPadrao() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        fechados[fd] = true;
        // open returns the lowest free number, and the ascending loop has already dealt with those
        // below, so it normally lands on fd itself.
        const int novo = ::open("/dev/null", O_RDONLY);
        if (novo >= 0 && novo != fd) ::close(novo);
    }
}

bool EstavaFechado(int fd) {
    return fd >= 0 && fd <= 2 && fechados[fd];
}

std::string ComMotivo(std::string mensagem, int erro) {
    if (erro == EMFILE || erro == ENFILE) {
        mensagem += "; ";
        mensagem += kSemDescritores;
    }
    return mensagem;
}

bool SemDescritores() {
    // Standard input is always held (see ReservaDescritoresPadrao).
    const int fd = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EMFILE || errno == ENFILE;
}
