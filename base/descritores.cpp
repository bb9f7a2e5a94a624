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
        const int novo = ::open("/dev/null", O_RDONLY);
        if (novo >= 0 && novo != fd) ::close(novo);
    }
}

bool EstavaFechado(int fd) {
    return fd >= 0 && fd <= 2 && fechados[fd];
}
