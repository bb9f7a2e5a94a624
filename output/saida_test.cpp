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
    SaidaDescritor(fd);
    std::string esperado;
    for (size_t tamanho : {size_t{10}, size_t{70000}, size_t{3}, size_t{65536}, size_t{1}}) {
        const std::string pedaco(tamanho, static_cast<char>('a' + esperado.size() % 26));
        EscreveSaida(pedaco);
        esperado += pedaco;
    }
    EXPECT_EQ(DescarregaSaida(), 0);
    EXPECT_EQ(LeArquivo(caminho), esperado);
    SaidaDescritor(STDOUT_FILENO);
    ::close(fd);
}

// A failed write is kept: every later flush says so, until a new stream.
TEST(Saida, FalhaFicaAteOutroDescritor) {
    const int cheio = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(cheio, 0);
    SaidaDescritor(cheio);
    EscreveSaida("<pdf>\n");
    EXPECT_EQ(DescarregaSaida(), -1);
    EXPECT_EQ(DescarregaSaida(), -1);
    SaidaDescritor(STDOUT_FILENO);
    ::close(cheio);
    EXPECT_EQ(DescarregaSaida(), 0);
}

// A file that is an input is refused and keeps its bytes; another is
// emptied, written and closed; one another descriptor holds is in use.
TEST(Saida, RedirecionaRecusaEntradaEArquivoEmUso) {
    ArquivosDeTeste arquivos;
    const std::string entrada = arquivos.Novo("spool intacto\n", "saida_entrada_");
    const std::string alvo = arquivos.Novo("restos de outra execucao\n", "saida_alvo_");
    const Identidade ids[] = {De(entrada)};

    EXPECT_EQ(RedirecionaSaida(entrada.c_str(), ids, 1), Redirecionamento::Entrada);
    EXPECT_EQ(LeArquivo(entrada), "spool intacto\n");

    ASSERT_EQ(RedirecionaSaida(alvo.c_str(), ids, 1), Redirecionamento::Feito);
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
    EscreveSaida("<pdf>\n</pdf>\n");
    EXPECT_EQ(FechaSaida(), 0);
    EXPECT_EQ(LeArquivo(alvo), "<pdf>\n</pdf>\n");

    // Held by another open file description: in use, left as it is.
    const int dono = ::open(alvo.c_str(), O_WRONLY);
    ASSERT_GE(dono, 0);
    struct flock trava {};
    trava.l_type = F_WRLCK;
    ASSERT_EQ(::fcntl(dono, F_OFD_SETLK, &trava), 0);
    EXPECT_EQ(RedirecionaSaida(alvo.c_str(), nullptr, 0), Redirecionamento::EmUso);
    EXPECT_EQ(LeArquivo(alvo), "<pdf>\n</pdf>\n");
    ::close(dono);

    const std::string pasta = ::testing::TempDir() + "nao_existe_" + std::to_string(::getpid());
    EXPECT_EQ(RedirecionaSaida((pasta + "/x.xml").c_str(), nullptr, 0), Redirecionamento::Erro);
    EXPECT_EQ(FechaSaida(), 0);
}

}  // namespace
