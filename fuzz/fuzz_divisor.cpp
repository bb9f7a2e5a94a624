// The renderer's reading of a stream: the splitter and the document reader
// over any bytes, fed in blocks of a size the last byte chooses, as the
// reading thread feeds them. The splitter must give every block split the
// same documents and the same drawings per side as the whole stream, and
// the reader must end exactly the sides the splitter counted, with every
// drawing taken by its side. A part of the stream (some sides kept, the
// drawn elements of the others dropped before the reader sees them) must
// count the same sides, end with the splitter's fault where the whole does,
// give the reader the same lines, give its own sides the same drawings, and
// read without a fault a stream that reads without one whole.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/comum.h"
#include "render/desenho/avisos.h"
#include "render/desenho/descricao.h"
#include "render/desenho/divisor.h"

namespace {

struct Leitura : DestinoXml, ReceptorLados {
    Divisor divisor;
    std::optional<std::unique_ptr<Descricao, void (*)(Descricao *)>> descricao;
    std::vector<std::string> documentos;
    std::vector<size_t> desenhos;  // per side
    int numero = 0;
    bool falhou = false;
    bool algum_falhou = false;
    long perdidos = 0;  // drawings of sides the reader never ended

    void InicioDocumento() override {
        Termina();
        documentos.emplace_back();
        descricao.emplace(CriaDescricao(++numero, *this));
    }
    void Xml(std::string_view b) override {
        if (documentos.empty()) documentos.emplace_back();
        // As the program reads it: what stands before any declaration is a
        // document unless it is all blanks.
        if (!descricao && numero == 0 && b.find_first_not_of(" \t\r\n") != std::string_view::npos)
            descricao.emplace(CriaDescricao(++numero, *this));
        documentos.back().append(b);
        if (descricao && !falhou && !AlimentaDescricao(**descricao, b)) falhou = true;
    }
    void RecebeLado(Lado &lado) override {
        perdidos += TomaDesenhos(divisor, static_cast<long>(desenhos.size()), lado.pcl);
        desenhos.push_back(lado.pcl.size());
    }
    bool RaizFechaLado() override { return FimDeRaizFechaLado(divisor); }
    void Termina() {
        if (descricao && !falhou && !TerminaDescricao(**descricao)) falhou = true;
        if (falhou) algum_falhou = true;
        descricao.reset();
        falhou = false;
    }
};

std::unique_ptr<Leitura> Le(std::string_view fluxo, size_t bloco, long de = 0,
                            long ate = LONG_MAX) {
    auto l = std::make_unique<Leitura>();
    l->divisor.guarda_de = de;
    l->divisor.guarda_ate = ate;
    for (size_t i = 0; i < fluxo.size(); i += bloco)
        Divide(l->divisor, fluxo.substr(i, bloco), *l);
    TerminaDivisor(l->divisor, *l);
    l->Termina();
    AvisosForaDaParte(false);
    return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    SilenciaAvisos(true);
    Controle controle(dados, tamanho);
    const size_t bloco = 1 + controle.Byte(256);
    const long de = controle.Byte(8), ate = de + controle.Byte(8);
    const std::string_view fluxo = controle.Resto();
    const auto inteiro = Le(fluxo, fluxo.size() + 1);
    const auto em_blocos = Le(fluxo, bloco);
    if (inteiro->documentos != em_blocos->documentos || inteiro->desenhos != em_blocos->desenhos ||
        inteiro->divisor.controles != em_blocos->divisor.controles ||
        inteiro->divisor.erro != em_blocos->divisor.erro)
        std::abort();
    // A stream read without a fault: one count of sides, no drawing lost.
    const Leitura &l = *inteiro;
    if (!l.algum_falhou && l.divisor.erro.empty() && l.numero > 0 &&
        (l.divisor.lados != static_cast<long>(l.desenhos.size()) || l.perdidos != 0))
        std::abort();
    const auto parte = Le(fluxo, bloco, de, ate);
    if (parte->divisor.lados != l.divisor.lados || parte->divisor.erro != l.divisor.erro ||
        parte->numero != l.numero || (!l.algum_falhou && parte->algum_falhou))
        std::abort();
    // The parser of a part counts the lines of the whole stream, so its
    // messages name the same lines.
    if (l.divisor.erro.empty()) {
        if (parte->documentos.size() != l.documentos.size()) std::abort();
        for (size_t k = 0; k < l.documentos.size(); ++k)
            if (std::count(parte->documentos[k].begin(), parte->documentos[k].end(), '\n') !=
                std::count(l.documentos[k].begin(), l.documentos[k].end(), '\n'))
                std::abort();
    }
    if (!l.algum_falhou && l.divisor.erro.empty())
        for (long i = de; i < ate && i < static_cast<long>(l.desenhos.size()); ++i)
            if (i >= static_cast<long>(parte->desenhos.size()) ||
                parte->desenhos[i] != l.desenhos[i])
                std::abort();
    ReiniciaAvisos();
    ReiniciaControles();
    return 0;
}
