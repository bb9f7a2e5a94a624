#include "output/saida.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "base/teste.h"

namespace {

Identidade De(const std::string &caminho) {
    struct stat st {};
    EXPECT_EQ(::stat(caminho.c_str(), &st), 0) << caminho;
    return {st.st_dev, st.st_ino};
}

// Bytes keep their order whatever their sizes: small writes gathered, one
// larger than the buffer written past it after what was gathered.
TEST(Saida, OrdemDosBytesPequenosEGrandes) {
    ArquivosDeTeste arquivos;
    const std::string caminho = arquivos.Novo("", "saida_");
    const int fd = ::open(caminho.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    Saida saida(fd);
    std::string esperado;
    for (size_t tamanho : {size_t{10}, size_t{70000}, size_t{3}, size_t{65536}, size_t{1}}) {
        const std::string pedaco(tamanho, static_cast<char>('a' + esperado.size() % 26));
        EscreveSaida(saida, pedaco);
        esperado += pedaco;
    }
    EXPECT_EQ(DescarregaSaida(saida), 0);
    EXPECT_EQ(LeArquivo(caminho), esperado);
    ::close(fd);
}

// A failed write is kept: every later flush says so, and nothing more is
// written, until the stream is closed; another stream knows nothing of it.
TEST(Saida, FalhaFicaAteFechar) {
    const int cheio = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(cheio, 0);
    Saida saida(cheio);
    Saida outra(cheio);
    EscreveSaida(saida, "<pdf>\n");
    EXPECT_EQ(DescarregaSaida(saida), -1);
    EXPECT_EQ(DescarregaSaida(saida), -1);
    EXPECT_EQ(DescarregaSaida(outra), 0);
    EXPECT_EQ(FechaSaida(saida), -1);
    EXPECT_EQ(saida.fd, STDOUT_FILENO);
    EXPECT_EQ(DescarregaSaida(saida), 0);
    ::close(cheio);
}

// A file that is an input is refused and keeps its bytes; another is
// emptied, written and closed; one another descriptor holds is in use.
TEST(Saida, RedirecionaRecusaEntradaEArquivoEmUso) {
    ArquivosDeTeste arquivos;
    const std::string entrada = arquivos.Novo("spool intacto\n", "saida_entrada_");
    const std::string alvo = arquivos.Novo("restos de outra execucao\n", "saida_alvo_");
    const Identidade ids[] = {De(entrada)};

    Saida saida;
    EXPECT_EQ(RedirecionaSaida(saida, entrada.c_str(), ids, 1), Redirecionamento::Entrada);
    EXPECT_EQ(LeArquivo(entrada), "spool intacto\n");

    ASSERT_EQ(RedirecionaSaida(saida, alvo.c_str(), ids, 1), Redirecionamento::Feito);
    EXPECT_EQ(LeArquivo(alvo), "") << "emptied once it may be written";
    // Another run's open file description cannot take the lock meanwhile.
    {
        const int outro = ::open(alvo.c_str(), O_WRONLY);
        ASSERT_GE(outro, 0);
        struct flock trava {};
        trava.l_type = F_WRLCK;
        EXPECT_NE(::fcntl(outro, F_OFD_SETLK, &trava), 0);
        ::close(outro);
    }
    EscreveSaida(saida, "<pdf>\n</pdf>\n");
    EXPECT_EQ(FechaSaida(saida), 0);
    EXPECT_EQ(LeArquivo(alvo), "<pdf>\n</pdf>\n");

    // Held by another open file description: in use, left as it is.
    const int dono = ::open(alvo.c_str(), O_WRONLY);
    ASSERT_GE(dono, 0);
    struct flock trava {};
    trava.l_type = F_WRLCK;
    ASSERT_EQ(::fcntl(dono, F_OFD_SETLK, &trava), 0);
    EXPECT_EQ(RedirecionaSaida(saida, alvo.c_str(), nullptr, 0), Redirecionamento::EmUso);
    EXPECT_EQ(LeArquivo(alvo), "<pdf>\n</pdf>\n");
    ::close(dono);

    const std::string pasta = ::testing::TempDir() + "nao_existe_" + std::to_string(::getpid());
    EXPECT_EQ(RedirecionaSaida(saida, (pasta + "/x.xml").c_str(), nullptr, 0),
              Redirecionamento::Erro);
    EXPECT_EQ(FechaSaida(saida), 0);
}

// A stream that opened its file closes it when it goes, whether or not it was
// closed through FechaSaida; one given a descriptor leaves it open.
TEST(Saida, FechaSoOQueAbriu) {
    ArquivosDeTeste arquivos;
    const std::string alvo = arquivos.Novo("", "saida_fecha_");
    int aberto = -1;
    {
        Saida saida;
        ASSERT_EQ(RedirecionaSaida(saida, alvo.c_str(), nullptr, 0), Redirecionamento::Feito);
        aberto = saida.fd;
    }
    EXPECT_EQ(::fcntl(aberto, F_GETFD), -1) << "closed with its stream";
    const int fd = ::open(alvo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    { Saida saida(fd); }
    EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "the caller's descriptor";
    ::close(fd);
}

}  // namespace
