#include "output/imp.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "base/buffer.h"
#include "base/diag.h"
#include "base/memoria.h"
#include "output/acentua.h"
#include "output/escapa.h"
#include "output/formata_real.h"
#include "output/ret.h"
#include "output/saida.h"
#include "page/chave.h"
#include "page/codbar.h"
#include "page/pagina.h"

namespace {

AjustesPagina ajustes;

// The page buffer: the bytes of the side being built. Every line is written
// straight into room made for it beforehand, and the buffer keeps its room
// from side to side.
Buffer pdf;
// Where the side's own lines start in `pdf`: after the document's header on
// a document's first side, else at 0.
size_t inicio_do_lado = 0;

[[gnu::always_inline]] inline char *Reserva(size_t n) {
    return ReservaBuffer(pdf, n);
}

[[gnu::always_inline]] inline void Confirma(const char *fim) {
    ConfirmaBuffer(pdf, fim);
}

[[gnu::always_inline]] inline char *Copia(char *d, std::string_view s) {
    std::memcpy(d, s.data(), s.size());
    return d + s.size();
}

[[gnu::always_inline]] inline void AnexaLinha(std::string_view linha) {
    Confirma(Copia(Reserva(linha.size()), linha));
}

// "    <tag>value</tag>\n" for a single-precision value printed with "%.2f".
[[gnu::always_inline]] inline void AnexaReal(std::string_view abre, double valor,
                                             std::string_view fecha) {
    char *d = Copia(Reserva(abre.size() + kRealMaximo + fecha.size()), abre);
    d += EscreveReal(valor, d);
    Confirma(Copia(d, fecha));
}

[[gnu::always_inline]] inline void AnexaInteiro(std::string_view abre, int valor,
                                                std::string_view fecha) {
    constexpr size_t kInteiroMaximo = 11;  // "-2147483648"
    char *d = Copia(Reserva(abre.size() + kInteiroMaximo + fecha.size()), abre);
    d = std::to_chars(d, d + kInteiroMaximo, valor).ptr;
    Confirma(Copia(d, fecha));
}

// A text child line, with the XML-special characters escaped. A value that
// holds a NUL byte (only a caller of this module can hand one in: data and
// format lines are cut at it when read) ends its line at that byte, closing
// tag and line feed included, as the line's C string would.
[[gnu::always_inline]] inline void AnexaTexto(std::string_view abre, std::string_view valor,
                                              std::string_view fecha) {
    if (valor.size() > std::numeric_limits<size_t>::max() / (2 * kMaiorEntidade)) SemMemoria();
    char *d = Copia(Reserva(abre.size() + kMaiorEntidade * valor.size() + fecha.size()), abre);
    bool inteiro;
    d += EscapaXmlEmAteNulo(valor, d, inteiro);
    if (inteiro) d = Copia(d, fecha);
    Confirma(d);
}

// A barcode's content: as AnexaTexto, but a control byte, which the symbol
// cannot carry and XML cannot hold, as its mark (kMarcaDeControle), so that
// the renderer refuses the content rather than draw other content.
void AnexaConteudo(std::string_view abre, std::string_view valor, std::string_view fecha) {
    constexpr size_t kMarca = 8;  // "&#xE001;"
    if (valor.size() > std::numeric_limits<size_t>::max() / (2 * kMarca)) SemMemoria();
    char *d = Copia(Reserva(abre.size() + kMarca * valor.size() + fecha.size()), abre);
    bool inteiro = true;
    while (!valor.empty() && inteiro) {
        size_t n = 0;
        while (n < valor.size() &&
               (Desenhavel(static_cast<unsigned char>(valor[n])) || valor[n] == '\0'))
            ++n;
        d += EscapaXmlEmAteNulo(valor.substr(0, n), d, inteiro);
        if (!inteiro || n == valor.size()) break;
        static constexpr char kHex[] = "0123456789ABCDEF";
        const unsigned marca = kMarcaDeControle + static_cast<unsigned char>(valor[n]);
        d = Copia(d, "&#x");
        for (int k = 12; k >= 0; k -= 4)
            *d++ = kHex[(marca >> k) & 15];
        *d++ = ';';
        valor.remove_prefix(n + 1);
    }
    if (inteiro) d = Copia(d, fecha);
    Confirma(d);
}

}  // namespace

int EmPontos(float polegadas, int margem) {
    const double pontos = static_cast<double>(polegadas) * kDotsPorPolegada - margem;
    // Out-of-range and NaN values would make the conversion undefined; clamp
    // them to the int range so a wild format value still gives output.
    if (std::isnan(pontos)) return 0;
    if (pontos >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (pontos <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(pontos);  // truncates toward zero
}

void InicializaImp() {
    AnexaLinha("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n");
    AnexaLinha("<pdf>\n");
    std::string linha = "<formato>";
    linha += DadosDoPapel(ajustes.papel).nome;
    linha += "</formato>\n<orientacao>";
    linha += ajustes.orientacao == 'p' ? kRetrato : kPaisagem;
    linha += "</orientacao>\n";
    AnexaLinha(linha);
    if (ajustes.duplex) AnexaLinha("<duplex />\n");
    ajustes.margemx = kMargemEsquerdaDots;
    inicio_do_lado = pdf.usado;
}

void MarcaChave(std::string_view chave) {
    // Before the side's elements, so that a reader knows the bill of every
    // element it meets; the side's lines are moved up to make room.
    const std::string linha = InstrucaoDeChave(chave);
    const size_t depois = pdf.usado - inicio_do_lado;
    ReservaBuffer(pdf, linha.size());
    char *inicio = pdf.bytes.get() + inicio_do_lado;
    std::memmove(inicio + linha.size(), inicio, depois);
    std::memcpy(inicio, linha.data(), linha.size());
    pdf.usado += linha.size();
}

void DesenhaTexto(float x, float y, std::string_view fonte, std::string_view atrib,
                  std::string &texto) {
    TraceValor("texto", texto);
    // Tested before the accent step: a text that the step empties (a lone
    // backslash) still gives an element.
    if (texto.empty()) return;
    AnexaLinha("<texto>\n");
    AnexaReal("    <x>", x, "</x>\n");
    AnexaReal("    <y>", y, "</y>\n");
    AnexaTexto("    <fonte>", fonte, "</fonte>\n");
    AnexaTexto("    <atrib>", atrib, "</atrib>\n");
    acentua(texto);
    AnexaTexto("    <buf>", texto, "</buf>\n");
    AnexaLinha("</texto>\n");
}

void DesenhaLinha(float x1, float y1, float x2, float y2, int espessura) {
    Trace("linha\n");
    AnexaLinha("<linha>\n");
    AnexaReal("    <x1>", x1, "</x1>\n");
    AnexaReal("    <y1>", y1, "</y1>\n");
    AnexaReal("    <x2>", x2, "</x2>\n");
    AnexaReal("    <y2>", y2, "</y2>\n");
    AnexaInteiro("    <espessura>", espessura, "</espessura>\n");
    AnexaLinha("</linha>\n");
}

void DesenhaRetang(float x, float y, float largura, float altura, int cinza, int borda) {
    Trace("retang\n");
    AnexaLinha("<retangulo>\n");
    AnexaReal("    <x1>", x, "</x1>\n");
    AnexaReal("    <y1>", y, "</y1>\n");
    // The far corner is summed in double and printed as such: 0.1 + 0.025
    // must print 0.13, which a single-precision sum would not.
    AnexaReal("    <x2>", static_cast<double>(x) + static_cast<double>(largura), "</x2>\n");
    AnexaReal("    <y2>", static_cast<double>(y) + static_cast<double>(altura), "</y2>\n");
    AnexaInteiro("    <cinza>", cinza, "</cinza>\n");
    AnexaInteiro("    <borda>", borda, "</borda>\n");
    AnexaLinha("</retangulo>\n");
}

void DesenhaRetangA(float x, float y, float largura, float altura, std::string_view cantos,
                    int espessura) {
    // The format gives inches; the printer frame wants dots, placed with the
    // same margins as the signature text.
    retanga(EmPontos(x, ajustes.margemx), EmPontos(y, ajustes.margemy), EmPontos(largura, 0),
            EmPontos(altura, 0), cantos, espessura);
}

void DesenhaImagem(float x, float y, float largura, float altura, std::string_view arquivo) {
    TraceValor("imagem", arquivo);
    AnexaLinha("<imagem>\n");
    AnexaReal("    <x>", x, "</x>\n");
    AnexaReal("    <y>", y, "</y>\n");
    AnexaReal("    <largura>", largura, "</largura>\n");
    AnexaReal("    <altura>", altura, "</altura>\n");
    AnexaTexto("    <arquivo>", arquivo, "</arquivo>\n");
    AnexaLinha("</imagem>\n");
}

void DesenhaCodBar(float x, float y, int altura, std::string_view tipo, std::string &conteudo,
                   float modulo) {
    conteudo.resize(ConteudoDoCodigo(conteudo).size());
    TraceValor("codbar", conteudo);
    if (conteudo.empty()) return;
    AnexaLinha("<codbar>\n");
    AnexaReal("    <x>", x, "</x>\n");
    AnexaReal("    <y>", y, "</y>\n");
    AnexaInteiro("    <altura>", altura, "</altura>\n");
    AnexaTexto("    <tipo>", tipo, "</tipo>\n");
    AnexaConteudo("    <conteudo>", conteudo, "</conteudo>\n");
    if (modulo > 0) {
        // Three decimals: modules are thousandths of an inch (13 mil).
        char *d = Copia(Reserva(64), "    <modulo>");
        d = std::to_chars(d, d + 40, static_cast<double>(modulo), std::chars_format::fixed, 3).ptr;
        Confirma(Copia(d, "</modulo>\n"));
    }
    AnexaLinha("</codbar>\n");
}

void DesenhaCodigo2D(float x, float y, float lado, std::string_view tipo, std::string &conteudo) {
    conteudo = std::string(ConteudoDoCodigo2D(conteudo));
    TraceValor("codigo2d", conteudo);
    if (conteudo.empty()) return;
    AnexaLinha("<codigo2d>\n");
    AnexaReal("    <x>", x, "</x>\n");
    AnexaReal("    <y>", y, "</y>\n");
    AnexaReal("    <lado>", lado, "</lado>\n");
    AnexaTexto("    <tipo>", tipo, "</tipo>\n");
    AnexaConteudo("    <conteudo>", conteudo, "</conteudo>\n");
    AnexaLinha("</codigo2d>\n");
}

const AjustesPagina &Ajustes() {
    return ajustes;
}

void AjustaPapel(std::string_view nome) {
    if (const DefPapel *p = AchaPapel(nome); p != nullptr) ajustes.papel = p->papel;
}

void AjustaOrientacao(std::string_view nome) {
    if (nome == kRetrato) {
        ajustes.orientacao = 'p';
    } else if (nome == kPaisagem) {
        ajustes.orientacao = 'l';
    }
}

void AjustaDuplex(bool duplex) {
    ajustes.duplex = duplex;
}

void DefineMargemVertical(int pontos) {
    ajustes.margemy = pontos;
}

void NovoGrupoDeObjetos() {
    ajustes.fonte.clear();
}

void LembraFonte(std::string_view fonte) {
    ajustes.fonte.assign(fonte);
}

std::string_view ConteudoPdf() {
    return ConteudoBuffer(pdf);
}

void ImprimePdf() {
    EscreveSaida(ConteudoPdf());
    EsvaziaBuffer(pdf);
    inicio_do_lado = 0;
}

void ReiniciaImp() {
    LiberaBuffer(pdf);
    inicio_do_lado = 0;
    ajustes = AjustesPagina();
}
