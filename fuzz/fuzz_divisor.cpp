// The renderer's reading of a stream: the splitter and the document reader
// over any bytes, fed in blocks of a size the last byte chooses, as the
// reading thread feeds them. The splitter must give every block split the
// same documents and the same drawings per side as the whole stream, and
// the reader must end exactly the sides the splitter counted, with every
// drawing taken by its side. A part of the stream (some sides kept, the
// drawn elements of the others dropped before the reader sees them) must
// count the same sides, end with the splitter's fault where the whole does,
// give the reader the same lines, give its own sides the same drawings, and
// read without a fault a stream that reads without one whole. The splitter's
// pass for sides it does not draw (DivideContando) must leave the splitter in
// the state Divide leaves it in after every block, and tell its destination
// the same, for the counting pass and for a part.

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <variant>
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

// Every field of the splitter and its printer state, as bytes; `inteiro`
// adds what only grows over the stream (the names' set, the queues), which
// the sizes stand for after every block.
class EstadoDoDivisor {
  public:
    EstadoDoDivisor(const Divisor &d, bool inteiro) {
        texto_.reserve(1024);
        const Pcl &p = d.pcl;
        Campos(p.estado, p.hpgl, p.escape, p.grupo, p.valor, p.dados, p.dados_combinado,
               p.mnemonico[0], p.mnemonico[1], p.parametros, p.terminador, p.parametros_cortados,
               p.nome_dados, p.casado_decl, p.invasao, p.cx, p.cy, p.segue, p.avanco, p.texto, p.tx,
               p.ty, p.tsegue, p.tavanco, p.tipo, p.espacamento, p.passo, p.altura, p.peso,
               p.estilo, p.quadro_l, p.quadro_a, p.ancora_x, p.ancora_y, p.escala, p.sx1, p.sx2,
               p.sy1, p.sy2, p.px, p.py, p.caneta_abaixada, p.relativo, p.caneta, p.espessura_mm,
               p.caminho.largura, p.caminho.segmentos.size());
        for (const Segmento &s : p.caminho.segmentos)
            Campos(s.tipo, s.x[0], s.x[1], s.x[2], s.y[0], s.y[1], s.y[2]);
        Campos(d.inicio_linha, d.em_pcl, d.xml, d.lexico, d.nome, d.em_conteudo, d.barra, d.aspas,
               d.casado, d.colchetes, d.menor, d.decidindo, d.atributos, d.hash_nome,
               d.nomes.size(), d.descartando, d.em_chave, d.chave, d.profundidade, d.conteudo,
               d.raiz_fechada, d.documentos, d.lados, d.lados_antes_do_documento, d.controles,
               d.lado_dos_desenhos, d.desenhos_do_lado, d.excedentes, d.texto_do_lado,
               d.feitos.size(), d.fila.size(), d.finais.size(), d.erro, d.guarda_de, d.guarda_ate,
               d.podando, d.corte, d.fecho, d.saltado, d.linhas_podadas);
        for (uint64_t n : d.nomes_vistos)
            Campos(n);
        if (!inteiro) return;
        std::vector<uint64_t> nomes(d.nomes.begin(), d.nomes.end());
        std::sort(nomes.begin(), nomes.end());
        for (uint64_t n : nomes)
            Campos(n);
        for (const auto &[lado, e] : d.fila)
            Campos(lado, e.index());
        for (bool f : d.finais)
            Campos(f);
    }
    bool operator==(const EstadoDoDivisor &r) const { return texto_ == r.texto_; }

  private:
    template <typename... T>
    void Campos(const T &...campos) {
        (Campo(campos), ...);
    }
    void Campo(const std::string &s) {
        Campo(s.size());
        texto_ += s;
    }
    void Campo(double v) { Campo(std::bit_cast<uint64_t>(v)); }
    template <typename T>
    void Campo(T v) {
        const auto n = static_cast<uint64_t>(v);
        texto_.append(reinterpret_cast<const char *>(&n), sizeof n);
    }
    std::string texto_;
};

// What a pass that counts hears from the splitter, in order.
struct Escuta : DestinoXml {
    const Divisor *divisor = nullptr;
    std::string ouvido;
    void InicioDocumento() override { ouvido += "D" + std::to_string(divisor->lados) + ";"; }
    void Xml(std::string_view b) override {
        ouvido += "X";
        ouvido += b;
        ouvido += ";";
    }
    void ChaveBruta(long lado, std::string_view dados) override {
        ouvido += "K" + std::to_string(lado) + "," + std::to_string(divisor->profundidade) + ",";
        ouvido += dados;
        ouvido += ";";
    }
};

// Divide and DivideContando over the same blocks of `fluxo`, the sides
// [de, ate) kept: the same states after every block, the same destination
// calls, the same warnings.
void ComparaContagem(std::string_view fluxo, size_t bloco, long de, long ate) {
    Divisor a, b;
    a.guarda_de = b.guarda_de = de;
    a.guarda_ate = b.guarda_ate = ate;
    Escuta ea, eb;
    ea.divisor = &a;
    eb.divisor = &b;
    long avisos = 0;
    for (size_t i = 0; i < fluxo.size(); i += bloco) {
        Divide(a, fluxo.substr(i, bloco), ea);
        const long depois_a = TotalAvisos();
        DivideContando(b, fluxo.substr(i, bloco), eb);
        if (TotalAvisos() - depois_a != depois_a - avisos ||
            !(EstadoDoDivisor(a, false) == EstadoDoDivisor(b, false)) || ea.ouvido != eb.ouvido)
            std::abort();
        ea.ouvido.clear();
        eb.ouvido.clear();
        avisos = TotalAvisos();
    }
    TerminaDivisor(a, ea);
    TerminaDivisor(b, eb);
    if (!(EstadoDoDivisor(a, true) == EstadoDoDivisor(b, true)) || ea.ouvido != eb.ouvido)
        std::abort();
    AvisosForaDaParte(false);
    ReiniciaAvisos();
}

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
    ComparaContagem(fluxo, fluxo.size() + 1, 0, 0);
    ComparaContagem(fluxo, bloco, 0, 0);
    ComparaContagem(fluxo, bloco, de, ate);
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
