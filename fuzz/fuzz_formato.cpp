// The format loader on any bytes as a format file. A format that loads is
// drawn over a small page file of two pages with sections, front and back,
// into the output sink, written back with SalvaObjetos and loaded again; one
// that fails must leave nothing loaded.

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/comum.h"
#include "interp/int.h"
#include "interp/int_priv.h"
#include "output/imp.h"
#include "output/md5.h"
#include "output/saida.h"

namespace {

constexpr std::string_view kPaginas =
    "CONTA DE LUZ   PAG. 1\n"
    ".secao 1\nJOSE DA SILVA\nRUA A, 10\n"
    ".secao 2\n12345678901234\n\n"
    ".secao 12\n0123456789\n"
    "\f\n"
    ".secao 2\nsegunda\n:x\n"
    "\n";

std::string pagina;

std::vector<std::string> Copia(const Lista *l) {
    std::vector<std::string> v;
    for (; l != nullptr; l = l->next)
        v.emplace_back(l->text);
    return v;
}

std::array<std::vector<std::string>, 8> Listas(const Interpretador &in) {
    const CargaDoFormato &c = in.carga;
    return {Copia(c.frente.fixos),
            Copia(c.verso.fixos),
            Copia(c.frente.variaveis),
            Copia(c.verso.variaveis),
            Copia(c.blocos.continuacao.fixos),
            Copia(c.blocos.continuacao.variaveis),
            Copia(c.blocos.final.fixos),
            Copia(c.blocos.final.variaveis)};
}

// The writer adds no line ends, so only lists whose every line kept its own
// (a line cut at 511 characters has none) can be read back line for line;
// and a last line of 511 characters that the end of the file ended is stored
// with the line end it lacked, one character more than a line can be read.
bool TodasTerminadas(const std::array<std::vector<std::string>, 8> &listas) {
    for (const auto &lista : listas)
        for (const std::string &linha : lista)
            if (linha.empty() || linha.back() != '\n' ||
                linha.size() > static_cast<size_t>(kLinhaFormato))
                return false;
    return true;
}

// Saved and loaded again by a new interpreter (without a mark range), a
// format gives the same lists.
void ConfereGravacao(const Interpretador &in, AjustesPagina &ajustes, std::string &msg) {
    const auto antes = Listas(in);
    if (!TodasTerminadas(antes)) return;
    const std::string gravado = DiretorioPrivado() + "/gravado.fmt";
    ::unlink(gravado.c_str());
    SalvaObjetos(in, gravado.c_str());
    Interpretador de_novo;
    if (InicializaInterp(de_novo, ajustes, gravado.c_str(), pagina.c_str(), msg) != 0) std::abort();
    if (Listas(de_novo) != antes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    pagina = GravaArquivo("pagina.txt", kPaginas);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    // The mark range comes from the last byte; the rest is the format file.
    Controle controle(dados, tamanho);
    const unsigned faixa = controle.Byte(256);
    const std::string formato = GravaArquivo("formato.fmt", controle.Resto());

    Saida saida(Sumidouro());
    Escritor esc(saida);
    Interpretador in;
    DefineFaixaDeMarcas(in, {static_cast<int>(faixa & 0x0F), static_cast<int>(faixa >> 4)});

    std::string msg;
    if (InicializaInterp(in, esc.ajustes, formato.c_str(), pagina.c_str(), msg) != 0) {
        if (msg.empty() || TemObjsff(in) || TemObjsfv(in) || TemObjsvf(in) || TemObjsvv(in))
            std::abort();
        return 0;
    }
    InicializaImp(esc);
    for (int r = PrimeiraPagina(in); r == 0; r = ProximaPagina(in)) {
        DefineMargemVertical(esc.ajustes, 0);
        InterpretaFixFrente(in, esc);
        InterpretaVarFrente(in, esc);
        ImprimePdf(esc);
        DefineMargemVertical(esc.ajustes, VersoInvertido(in) ? 156 : 0);
        InterpretaFixVerso(in, esc);
        InterpretaVarVerso(in, esc);
        ImprimePdf(esc);
        DefineMargemVertical(esc.ajustes, 0);
        InterpretaFixContinuacao(in, esc);
        InterpretaVarContinuacao(in, esc);
        InterpretaFixFinal(in, esc);
        InterpretaVarFinal(in, esc);
        ImprimePdf(esc);
    }
    ConfereGravacao(in, esc.ajustes, msg);
    FinalizaInterp(in);
    DescarregaSaida(saida);
    return 0;
}
