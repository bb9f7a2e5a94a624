/*
 * One folder path, held at file scope, ties the file helpers together: the first call that needs
 * it creates the folder, and an exit handler deletes the tree. Failed set-up or writing aborts
 * with a message on stderr. The input splitter touches no files.
 */
#include "fuzz/comum.h"

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::string diretorio;

int Remove(const char *caminho, const struct stat *, int, struct FTW *) {
    return std::remove(caminho);
}

void RemoveDiretorio() {
    // Depth-first order empties each folder before removing it; links are removed, not followed.
    if (!diretorio.empty()) ::nftw(diretorio.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
}

void Aborta(const char *oque, const std::string &caminho) {
    std::fprintf(stderr, "fuzz: %s %s\n", oque, caminho.c_str());
    std::abort();
}

}  // namespace

const std::string &DiretorioPrivado() {
    if (diretorio.empty()) {
        const char *base = std::getenv("TMPDIR");
        std::string modelo = std::string(base != nullptr && *base != '\0' ? base : P_tmpdir) +
                             "/folimar-fuzz-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs a writable, terminated copy.
        std::vector<char> nome(modelo.begin(), modelo.end());
        nome.push_back('\0');
        if (::mkdtemp(nome.data()) == nullptr) Aborta("cannot create", modelo);
        diretorio.assign(nome.data());
        ::setenv("TMPDIR", diretorio.c_str(), 1);
        // Registered after the string's construction, so it runs before the string's destruction.
        std::atexit(RemoveDiretorio);
    }
    return diretorio;
}

std::string GravaArquivo(const char *nome, std::string_view bytes) {
    std::string caminho = DiretorioPrivado() + "/" + nome;
    // A new file rather than a truncated one: some file systems write a file
    // that was truncated and rewritten out to disk when it is closed, which
    // would cost more than the run itself.
    ::unlink(caminho.c_str());
    int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) Aborta("cannot create", caminho);
    // A write may be partial, so continue from the bytes done.
    for (size_t feito = 0; feito < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + feito, bytes.size() - feito);
        if (n <= 0) Aborta("cannot write", caminho);
        feito += static_cast<size_t>(n);
    }
    ::close(fd);
    return caminho;
}

int Sumidouro() {
    static int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0) Aborta("cannot open", "/dev/null");
    return fd;
}

SpoolEFormato SeparaSpoolEFormato(std::string_view entrada) {
    constexpr std::string_view kSeparador = "\n--formato--\n";
    const size_t p = entrada.find(kSeparador);
    if (p == std::string_view::npos) return {entrada, {}};
    // The separator's first newline stays with the spool: "a\n--formato--\nb" gives "a\n" and "b".
    // Both views point into the caller's bytes.
    return {entrada.substr(0, p + 1), entrada.substr(p + kSeparador.size())};
}
