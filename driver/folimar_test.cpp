// A conversion run in-process: what reaches its output when it stops on the
// spot.

#include "driver/folimar.h"

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>

#include "base/memoria.h"
#include "base/teste.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimiteDeEnderecos = false;  // the sanitizer reserves its shadow first
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLimiteDeEnderecos = false;
#else
constexpr bool kLimiteDeEnderecos = true;
#endif
#else
constexpr bool kLimiteDeEnderecos = true;
#endif

// Pages of one line in section 1, drawn as a table of one row a side.
std::string PaginasPequenas(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i)
        s += ".secao 1\nlinha " + std::to_string(i) + "\n\f\n";
    return s;
}

// The address space the process holds now, in bytes.
rlim_t EspacoEmUso() {
    long paginas = 0;
    if (std::FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &paginas) != 1) paginas = 0;
        std::fclose(f);
    }
    return static_cast<rlim_t>(paginas) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// The run of `linha` with the address space limited to 24 MiB more than the
// process holds now, memory exhausted ending it as the program's own entry
// makes it end.
void ConverteComPoucoEspaco(LinhaDeComando &linha) {
    std::set_new_handler(SemMemoria);
    rlimit limite{};
    limite.rlim_cur = EspacoEmUso() + (rlim_t{24} << 20);
    limite.rlim_max = RLIM_INFINITY;
    ::setrlimit(RLIMIT_AS, &limite);
    ExecutaFolimar(linha.argc(), linha.argv.data());
}

// Memory runs out while the last page is drawn (its table of 300,000 rows
// outgrows the address space left): the sides finished before it, still in
// the output stream's buffer and never written by the run itself, reach the
// output file all the same, before the message and status 255.
TEST(ExecutaFolimar, SemMemoriaNoMeioDoJobDeixaOsLadosProntos) {
    if (!kLimiteDeEnderecos) GTEST_SKIP() << "no address-space limit under the sanitizer";
    ArquivosDeTeste arquivos;
    const std::string formato = arquivos.Novo("TABELA 1 1 0.01 300000 C10 \"\" 1\n", "folimar_");
    const std::string poucas = arquivos.Novo(PaginasPequenas(3), "folimar_");
    std::string enorme = PaginasPequenas(3) + ".secao 1\n";
    for (int i = 0; i < 300000; ++i)
        enorme += "linha longa de uma tabela sem fim " + std::to_string(i) + "\n";
    const std::string spool = arquivos.Novo(enorme, "folimar_");
    const std::string esperado_arq = arquivos.Novo("", "folimar_");
    const std::string saida = arquivos.Novo("", "folimar_");

    // The first three sides as a whole run writes them, without the end of
    // the document: a few hundred bytes, far less than the stream buffers.
    LinhaDeComando inteira("folimar", {"--quiet", poucas, formato, esperado_arq});
    ASSERT_EQ(ExecutaFolimar(inteira.argc(), inteira.argv.data()), 0);
    std::string esperado = LeArquivo(esperado_arq);
    ASSERT_TRUE(esperado.ends_with("</pdf>\n"));
    esperado.resize(esperado.size() - 7);

    LinhaDeComando estourada("folimar", {"--quiet", spool, formato, saida});
    EXPECT_EXIT(ConverteComPoucoEspaco(estourada), ::testing::ExitedWithCode(255),
                "Memoria insuficiente");
    EXPECT_EQ(LeArquivo(saida), esperado);
}

}  // namespace
