// The check mode on one input cut in two, as fuzz_conversao cuts it: a
// spool, the line "--formato--", a format file. The last byte chooses --utf8
// and whether the spool is given. Besides never failing, the check keeps its
// promises: its tokens are the loader's, a place it names lies in the file,
// and without a spool it finds an error exactly when a conversion's load of
// the same format fails.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "driver/spool.h"
#include "driver/verifica.h"
#include "fuzz/comum.h"
#include "interp/int.h"
#include "interp/int_priv.h"
#include "output/imp.h"

namespace {

// Every piece of the format file as the loader reads it: the tokens of the
// check mode are those of SeparaArgs.
void ConfereTokens(std::string_view formato) {
    std::vector<Token> tokens;
    for (size_t i = 0; i < formato.size();) {
        size_t fim = formato.find('\n', i);
        size_t n = fim == std::string_view::npos ? formato.size() - i : fim - i + 1;
        if (n > static_cast<size_t>(kLinhaFormato)) n = kLinhaFormato;
        std::string pedaco(formato.substr(i, n));
        i += n;
        pedaco.resize(std::strlen(pedaco.c_str()));  // the loader reads C strings
        SeparaComPosicoes(pedaco, 0, tokens);
        Tokens args;
        SeparaArgs(pedaco, args);
        size_t k = 0;
        for (Lista *a = args.primeiro; a != nullptr; a = a->next, ++k)
            if (k >= tokens.size() || tokens[k].texto != a->text) std::abort();
        if (k != tokens.size()) std::abort();
    }
}

int Linhas(std::string_view s) {
    int n = 1;
    for (char c : s)
        n += c == '\n';
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    Controle controle(dados, tamanho);
    const unsigned escolha = controle.Byte(4);
    const bool utf8 = escolha & 1;
    const bool com_spool = escolha & 2;
    std::string_view resto = controle.Resto();
    const auto [spool, formato] = SeparaSpoolEFormato(resto);
    const std::string arq_spool = GravaArquivo("spool.txt", spool);
    const std::string arq_formato = GravaArquivo("formato.fmt", formato);
    ConfereTokens(formato);

    // Image files are looked up from the working folder.
    static const int inicial = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (inicial < 0 || ::chdir(DiretorioPrivado().c_str()) != 0) std::abort();
    LeSpoolEmUtf8(utf8);
    std::vector<Achado> achados;
    Resumo resumo;
    const int r = VerificaArquivos(arq_formato.c_str(), com_spool ? arq_spool.c_str() : nullptr,
                                   utf8, achados, resumo);
    if (r != 0) std::abort();  // both files exist
    bool erro = false;
    for (const Achado &a : achados) {
        const std::string_view texto = a.arquivo == arq_formato ? formato : spool;
        if (a.linha < 0 || a.coluna < 0 || a.linha > Linhas(texto) || a.texto.empty()) std::abort();
        erro = erro || a.erro;
    }
    // A page is a bill of one side or more (a table's continuation sides),
    // each with its back side at most.
    if (resumo.lados < resumo.paginas) std::abort();

    if (!com_spool) {
        // The loader alone, as a conversion's first job loads the format.
        Interpretador in;
        AjustesPagina ajustes;
        LeFormatoEmUtf8(in, utf8);
        std::string msg;
        const bool falha =
            InicializaInterp(in, ajustes, arq_formato.c_str(), "/dev/null", msg) != 0;
        FinalizaInterp(in);
        if (falha != erro) std::abort();
    }
    LeSpoolEmUtf8(false);
    if (::fchdir(inicial) != 0) std::abort();
    return 0;
}
