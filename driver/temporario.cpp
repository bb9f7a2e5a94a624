/*
 * Makes temporary files by filling in a mkostemp template; the anonymous variant wraps the named
 * one in a signal mask and an unlink.
 */
#include "driver/temporario.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::string DiretorioTemporario() {
    const char *tmpdir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string dir = (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : P_tmpdir;
    // "/tmp//" becomes "/tmp"; a lone "/" stays.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

}  // namespace

int CriaArquivoTemporario(std::string &nome) {
    nome = DiretorioTemporario() + "/folimarXXXXXX";
    // mkostemp writes over the X's in place, so it gets a writable, NUL-terminated copy.
    std::vector<char> modelo(nome.begin(), nome.end());
    modelo.push_back('\0');
    // mkostemp creates the file with O_EXCL and mode 0600.
    int fd = ::mkostemp(modelo.data(), O_CLOEXEC);
    if (fd >= 0) nome.assign(modelo.data());
    return fd;
}

int CriaArquivoAnonimo(std::string &nome) {
    sigset_t todos;
    sigset_t antes;
    // The caller's mask is saved here and restored even when creation fails.
    sigfillset(&todos);
    ::sigprocmask(SIG_BLOCK, &todos, &antes);
    int fd = CriaArquivoTemporario(nome);
    if (fd >= 0) ::unlink(nome.c_str());
    ::sigprocmask(SIG_SETMASK, &antes, nullptr);
    return fd;
}
