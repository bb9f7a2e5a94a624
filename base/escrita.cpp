/*
 * Loops over write, advancing by what each call took, until no bytes remain.
 */
#include "base/escrita.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

bool EscreveTudo(int fd, const char *p, size_t n) {
    while (n > 0) {
        const ssize_t k = ::write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            struct pollfd espera = {fd, POLLOUT, 0};
            // A wake-up for an error or hang-up also goes back to write, which then reports the
            // failure.
            if (::poll(&espera, 1, -1) >= 0 || errno == EINTR) continue;
        }
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}
