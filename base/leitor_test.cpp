#include "base/leitor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A descriptor on an unnamed scratch file holding `conteudo`, at offset 0
// (a file without a name, which base/teste.h does not make).
int DescritorCom(const std::string &conteudo) {
    std::FILE *f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    const int fd = ::dup(fileno(f));
    std::fclose(f);
    EXPECT_EQ(::write(fd, conteudo.data(), conteudo.size()), static_cast<ssize_t>(conteudo.size()));
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

TEST(Leitor, LinesUpToALineFeedOrTheLimitNulIncluded) {
    auto l = std::make_unique<Leitor>();
    AbreLeitor(*l, DescritorCom(std::string("um\ndo\0is\n123456789\nfim", 22)), true);
    std::string linha;
    ASSERT_TRUE(LeLinhaLeitor(*l, linha));
    EXPECT_EQ(linha, "um\n");
    ASSERT_TRUE(LeLinhaLeitor(*l, linha));
    EXPECT_EQ(linha, std::string("do\0is\n", 6));
    ASSERT_TRUE(LeLinhaLeitor(*l, linha, 4));
    EXPECT_EQ(linha, "1234");
    ASSERT_TRUE(LeLinhaLeitor(*l, linha, 4));
    EXPECT_EQ(linha, "5678");
    ASSERT_TRUE(LeLinhaLeitor(*l, linha));
    EXPECT_EQ(linha, "9\n");
    ASSERT_TRUE(LeLinhaLeitor(*l, linha));
    EXPECT_EQ(linha, "fim");
    EXPECT_FALSE(LeLinhaLeitor(*l, linha));
    EXPECT_EQ(linha, "");
    EXPECT_EQ(ByteLeitor(*l), -1);
    EXPECT_EQ(ErroLeitor(*l), 0);
}

TEST(Leitor, TheRestOfAFileUpToALimit) {
    // Sizes around the limit and around the buffer's size, which the limit
    // may fall inside of.
    const size_t k = kTamanhoLeitor;
    const struct {
        size_t tamanho, maximo;
        Leitura esperada;
    } casos[] = {
        {0, 10, Leitura::Fim},          {9, 10, Leitura::Fim},
        {10, 10, Leitura::Fim},         {11, 10, Leitura::Dados},
        {2 * k, 2 * k, Leitura::Fim},   {2 * k + 1, 2 * k, Leitura::Dados},
        {3 * k, k + 7, Leitura::Dados}, {3 * k, 0, Leitura::Dados},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::to_string(c.tamanho) + " of at most " + std::to_string(c.maximo));
        std::string conteudo(c.tamanho, '\0');
        for (size_t i = 0; i < conteudo.size(); ++i)
            conteudo[i] = static_cast<char>('a' + i % 26);
        auto l = std::make_unique<Leitor>();
        AbreLeitor(*l, DescritorCom(conteudo), true);
        std::string texto = "antes:";
        EXPECT_EQ(LeRestoLeitor(*l, texto, c.maximo), c.esperada);
        EXPECT_EQ(texto, "antes:" + conteudo.substr(0, c.maximo));
    }
}

TEST(Leitor, MovesInsideAndOutsideTheBufferAndMeasures) {
    // Three buffers' worth, each byte telling its offset modulo 251.
    std::string conteudo(3 * kTamanhoLeitor + 17, '\0');
    for (size_t i = 0; i < conteudo.size(); ++i)
        conteudo[i] = static_cast<char>(i % 251);
    auto l = std::make_unique<Leitor>();
    AbreLeitor(*l, DescritorCom(conteudo), true);
    EXPECT_EQ(TamanhoLeitor(*l), static_cast<off_t>(conteudo.size()));
    for (off_t o : {off_t{5}, off_t{0}, off_t{2 * kTamanhoLeitor + 3}, off_t{100},
                    static_cast<off_t>(conteudo.size() - 1)}) {
        ASSERT_EQ(MoveLeitor(*l, o), 0) << o;
        EXPECT_EQ(PosicaoLeitor(*l), o);
        EXPECT_EQ(ByteLeitor(*l), static_cast<int>(o % 251)) << o;
        EXPECT_EQ(TamanhoLeitor(*l), static_cast<off_t>(conteudo.size()));
    }
    EXPECT_EQ(ByteLeitor(*l), -1);
    EXPECT_EQ(MoveLeitor(*l, -1), -1);
    // The whole file comes through the window, refill after refill.
    ASSERT_EQ(MoveLeitor(*l, 0), 0);
    std::string lido;
    while (JanelaLeitor(*l).size() > 0 || EncheLeitor(*l) == Leitura::Dados) {
        lido += JanelaLeitor(*l);
        AvancaLeitor(*l, JanelaLeitor(*l).size());
    }
    EXPECT_EQ(lido, conteudo);
}

TEST(Leitor, APipeMovesOnlyToWhereItStands) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    ASSERT_EQ(::write(p[1], "ab\ncd\n", 6), 6);
    ::close(p[1]);
    auto l = std::make_unique<Leitor>();
    AbreLeitor(*l, p[0], true);
    EXPECT_EQ(TamanhoLeitor(*l), -1);
    std::string linha;
    ASSERT_TRUE(LeLinhaLeitor(*l, linha));
    EXPECT_EQ(MoveLeitor(*l, 3), 0);
    EXPECT_EQ(MoveLeitor(*l, 0), -1);
    EXPECT_EQ(PosicaoLeitor(*l), 3);
    ASSERT_TRUE(LeLinhaLeitor(*l, linha));
    EXPECT_EQ(linha, "cd\n");
}

TEST(Leitor, AReadErrorIsNotTheEndOfTheFile) {
    // A folder opens for reading, but every read of it fails.
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    auto l = std::make_unique<Leitor>();
    AbreLeitor(*l, fd, true);
    EXPECT_EQ(EncheLeitor(*l), Leitura::Erro);
    EXPECT_EQ(ErroLeitor(*l), EISDIR);
    std::string linha;
    EXPECT_FALSE(LeLinhaLeitor(*l, linha));
    EXPECT_EQ(ErroLeitor(*l), EISDIR);  // the first error is kept
    FechaLeitor(*l);
    EXPECT_EQ(ErroLeitor(*l), 0);
    EXPECT_EQ(EncheLeitor(*l), Leitura::Fim);  // a closed reader is an empty file

    // A descriptor that is not the reader's own stays open.
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    AbreLeitor(*l, p[0], false);
    FechaLeitor(*l);
    EXPECT_NE(::fcntl(p[0], F_GETFD), -1);
    ::close(p[0]);
    ::close(p[1]);
}

// A non-blocking pipe whose writer hands its bytes over in pieces, a line cut
// anywhere: EAGAIN in between is waited out, and no line comes in two.
TEST(Leitor, ANonBlockingPipeIsWaitedForAndNoLineIsSplit) {
    const std::vector<std::vector<std::string>> casos = {
        {"ab", "c\n", "d\n"},
        {"a", "", "b\nc", "\n"},
        {"\n", "x", "y", "z\n"},
    };
    for (const auto &pedacos : casos) {
        int p[2];
        ASSERT_EQ(::pipe(p), 0);
        ASSERT_EQ(::fcntl(p[0], F_SETFL, O_NONBLOCK), 0);
        std::thread escritor([&pedacos, fd = p[1]] {
            for (const std::string &pedaco : pedacos) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (!pedaco.empty()) {
                    EXPECT_EQ(::write(fd, pedaco.data(), pedaco.size()),
                              static_cast<ssize_t>(pedaco.size()));
                }
            }
            ::close(fd);
        });
        auto l = std::make_unique<Leitor>();
        AbreLeitor(*l, p[0], true);
        std::string junto;
        for (const std::string &pedaco : pedacos)
            junto += pedaco;
        std::vector<std::string> esperadas;
        for (size_t i = 0, j; i < junto.size(); i = j + 1) {
            j = junto.find('\n', i);
            esperadas.push_back(junto.substr(i, j - i + 1));
        }
        std::vector<std::string> lidas;
        for (std::string linha; LeLinhaLeitor(*l, linha);)
            lidas.push_back(linha);
        escritor.join();
        EXPECT_EQ(lidas, esperadas);
        EXPECT_EQ(ErroLeitor(*l), 0);
        FechaLeitor(*l);
    }
}

// After a failed read nothing more is read, though the descriptor would
// give bytes again.
TEST(Leitor, NothingIsReadAfterAFailedRead) {
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    auto l = std::make_unique<Leitor>();
    AbreLeitor(*l, fd, true);
    EXPECT_EQ(EncheLeitor(*l), Leitura::Erro);
    // The descriptor now stands for a file with bytes in it.
    const int arquivo = DescritorCom("abc\n");
    ASSERT_EQ(::dup2(arquivo, fd), fd);
    ::close(arquivo);
    EXPECT_EQ(EncheLeitor(*l), Leitura::Erro);
    std::string linha;
    EXPECT_FALSE(LeLinhaLeitor(*l, linha));
    FechaLeitor(*l);
}

}  // namespace
