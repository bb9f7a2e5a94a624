#include "driver/temporario.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets TMPDIR for one test and puts it back.
class ComTmpdir {
  public:
    explicit ComTmpdir(const std::string &pasta) {
        if (const char *v = std::getenv("TMPDIR")) antes_ = v, tinha_ = true;
        ::setenv("TMPDIR", pasta.c_str(), 1);
    }
    ~ComTmpdir() {
        if (tinha_)
            ::setenv("TMPDIR", antes_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

  private:
    std::string antes_;
    bool tinha_ = false;
};

std::string PastaDeTeste() {
    std::string pasta = ::testing::TempDir() + "temporario_XXXXXX";
    EXPECT_NE(::mkdtemp(pasta.data()), nullptr);
    return pasta;
}

// The page file: private, under TMPDIR, and gone from the folder as soon as
// it is made, though it reads back what was written.
TEST(Temporario, AnonimoSemNomeNoDisco) {
    const std::string pasta = PastaDeTeste();
    ComTmpdir t(pasta);
    std::string nome;
    const int fd = CriaArquivoAnonimo(nome);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(nome.rfind(pasta + "/folimar", 0), 0u) << nome;
    EXPECT_EQ(nome.size(), pasta.size() + 1 + 7 + 6) << nome;
    struct stat st {};
    EXPECT_NE(::stat(nome.c_str(), &st), 0) << "unlinked";
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(::write(fd, "abc", 3), 3);
    char lido[4] = {};
    EXPECT_EQ(::pread(fd, lido, 3, 0), 3);
    EXPECT_STREQ(lido, "abc");
    ::close(fd);
    EXPECT_EQ(::rmdir(pasta.c_str()), 0) << "nothing left in the folder";
}

// A missing folder: -1, and the template kept for the message.
TEST(Temporario, PastaQueNaoExiste) {
    ComTmpdir t(::testing::TempDir() + "temporario_nao_existe_" + std::to_string(::getpid()));
    for (auto cria : {CriaArquivoTemporario, CriaArquivoAnonimo}) {
        std::string nome;
        EXPECT_EQ(cria(nome), -1);
        EXPECT_NE(nome.find("temporario_nao_existe_"), std::string::npos) << nome;
        EXPECT_NE(nome.find("/folimarXXXXXX"), std::string::npos) << nome;
    }
}

}  // namespace
