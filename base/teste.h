// What the unit tests share: scratch files, a command line for an entry
// point, the messages it writes. ctest runs every test in a
// process of its own, many at once, so each file gets a name no other test
// process can take, under the test temporary folder; it is written whole in
// one go, and removed by its holder.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/diag.h"

using Bytes = std::vector<unsigned char>;

// A name for a file of this test process's own: `prefixo`, the process id,
// `extensao` (for readers that look at the extension).
inline std::string CaminhoDeTeste(const std::string &prefixo, const std::string &extensao = "") {
    return ::testing::TempDir() + prefixo + std::to_string(::getpid()) + extensao;
}

// Writes `bytes` as the whole content of the file at `caminho`.
inline void GravaArquivo(const std::string &caminho, std::string_view bytes) {
    std::FILE *f = std::fopen(caminho.c_str(), "wb");
    ASSERT_NE(f, nullptr) << caminho;
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    ASSERT_EQ(std::fclose(f), 0);
}
inline void GravaArquivo(const std::string &caminho, const Bytes &b) {
    GravaArquivo(caminho, std::string_view(reinterpret_cast<const char *>(b.data()), b.size()));
}

// The whole content of the file at `caminho`.
inline std::string LeArquivo(const std::string &caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A new scratch file holding `conteudo`, with a unique name made from
// `prefixo`; returns its path. The caller removes it (or holds it in
// ArquivosDeTeste).
inline std::string ArquivoCom(std::string_view conteudo, const std::string &prefixo = "teste_") {
    std::string caminho = ::testing::TempDir() + prefixo + "XXXXXX";
    const int fd = ::mkstemp(caminho.data());
    EXPECT_GE(fd, 0) << caminho;
    if (fd < 0) return caminho;
    EXPECT_EQ(::write(fd, conteudo.data(), conteudo.size()), static_cast<ssize_t>(conteudo.size()));
    ::close(fd);
    return caminho;
}

// Scratch files removed when the holder goes (the end of a test).
class ArquivosDeTeste {
  public:
    ArquivosDeTeste() = default;
    ArquivosDeTeste(const ArquivosDeTeste &) = delete;
    ArquivosDeTeste &operator=(const ArquivosDeTeste &) = delete;
    ~ArquivosDeTeste() { RemoveTodos(); }

    // A new file holding `conteudo`; returns its path.
    std::string Novo(std::string_view conteudo, const std::string &prefixo = "teste_") {
        caminhos_.push_back(ArquivoCom(conteudo, prefixo));
        return caminhos_.back();
    }
    void RemoveTodos() {
        for (const std::string &c : caminhos_)
            std::remove(c.c_str());
        caminhos_.clear();
    }

  private:
    std::vector<std::string> caminhos_;
};

// A command line for an entry point taking (argc, argv): the program's name,
// then `args`, held as long as the object.
struct LinhaDeComando {
    LinhaDeComando(const std::string &programa, std::vector<std::string> args)
        : palavras(std::move(args)) {
        palavras.insert(palavras.begin(), programa);
        for (std::string &a : palavras)
            argv.push_back(a.data());
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(palavras.size()); }

    std::vector<std::string> palavras;
    std::vector<char *> argv;
};

// The messages (base/diag) written while the last CapturaMensagens ran.
inline std::string &MensagensCapturadas() {
    static std::string mensagens;
    return mensagens;
}

// Runs `f` with the messages captured in MensagensCapturadas; returns what
// `f` returns.
template <class F>
auto CapturaMensagens(F f) {
    MensagensCapturadas().clear();
    DestinoDiag d;
    d.mensagem = [](std::string_view linha) { MensagensCapturadas() += linha; };
    const DestinoDiag antes = DefineDestinoDiag(d);
    auto r = f();
    DefineDestinoDiag(antes);
    return r;
}
