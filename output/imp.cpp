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

[[gnu::always_inline]] inline char *Reserva(Buffer &pdf, size_t n) {
    return ReservaBuffer(pdf, n);
}

[[gnu::always_inline]] inline void Confirma(Buffer &pdf, const char *fim) {
    ConfirmaBuffer(pdf, fim);
}

[[gnu::always_inline]] inline char *Copia(char *d, std::string_view s) {
    std::memcpy(d, s.data(), s.size());
    return d + s.size();
}

[[gnu::always_inline]] inline void AnexaLinha(Buffer &pdf, std::string_view linha) {
    Confirma(pdf, Copia(Reserva(pdf, linha.size()), linha));
}

// "    <tag>value</tag>\n" for a single-precision value printed with "%.2f".
[[gnu::always_inline]] inline void AnexaReal(Buffer &pdf, std::string_view abre, double valor,
                                             std::string_view fecha) {
    char *d = Copia(Reserva(pdf, abre.size() + kRealMaximo + fecha.size()), abre);
    d += EscreveReal(valor, d);
    Confirma(pdf, Copia(d, fecha));
}

[[gnu::always_inline]] inline void AnexaInteiro(Buffer &pdf, std::string_view abre, int valor,
                                                std::string_view fecha) {
    constexpr size_t kInteiroMaximo = 11;  // "-2147483648"
    char *d = Copia(Reserva(pdf, abre.size() + kInteiroMaximo + fecha.size()), abre);
    d = std::to_chars(d, d + kInteiroMaximo, valor).ptr;
    Confirma(pdf, Copia(d, fecha));
}

// A text child line, with the XML-special characters escaped. A value that
// holds a NUL byte (only a caller of this module can hand one in: data and
// format lines are cut at it when read) ends its line at that byte, closing
// tag and line feed included, as the line's C string would.
[[gnu::always_inline]] inline void AnexaTexto(Buffer &pdf, std::string_view abre,
                                              std::string_view valor, std::string_view fecha) {
    if (valor.size() > std::numeric_limits<size_t>::max() / (2 * kMaiorEntidade)) SemMemoria();
    char *d = Copia(Reserva(pdf, abre.size() + kMaiorEntidade * valor.size() + fecha.size()), abre);
    bool inteiro;
    d += EscapaXmlEmAteNulo(valor, d, inteiro);
    if (inteiro) d = Copia(d, fecha);
    Confirma(pdf, d);
}

// A barcode's content: as AnexaTexto, but a control byte, which the symbol
// cannot carry and XML cannot hold, as its mark (kMarcaDeControle), so that
// the renderer refuses the content rather than draw other content.
void AnexaConteudo(Buffer &pdf, std::string_view abre, std::string_view valor,
                   std::string_view fecha) {
    constexpr size_t kMarca = 8;  // "&#xE001;"
    if (valor.size() > std::numeric_limits<size_t>::max() / (2 * kMarca)) SemMemoria();
    char *d = Copia(Reserva(pdf, abre.size() + kMarca * valor.size() + fecha.size()), abre);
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
    Confirma(pdf, d);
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

void InicializaImp(Escritor &esc) {
    Buffer &pdf = esc.pdf;
    AnexaLinha(pdf, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n");
    AnexaLinha(pdf, "<pdf>\n");
    std::string linha = "<formato>";
    linha += DadosDoPapel(esc.ajustes.papel).nome;
    linha += "</formato>\n<orientacao>";
    linha += esc.ajustes.orientacao == 'p' ? kRetrato : kPaisagem;
    linha += "</orientacao>\n";
    AnexaLinha(pdf, linha);
    if (esc.ajustes.duplex) AnexaLinha(pdf, "<duplex />\n");
    esc.ajustes.margemx = kMargemEsquerdaDots;
    esc.inicio_do_lado = pdf.usado;
}

void MarcaChave(Escritor &esc, std::string_view chave) {
    // Before the side's elements, so that a reader knows the bill of every
    // element it meets; the side's lines are moved up to make room.
    Buffer &pdf = esc.pdf;
    const std::string linha = InstrucaoDeChave(chave);
    const size_t depois = pdf.usado - esc.inicio_do_lado;
    ReservaBuffer(pdf, linha.size());
    char *inicio = pdf.bytes.get() + esc.inicio_do_lado;
    std::memmove(inicio + linha.size(), inicio, depois);
    std::memcpy(inicio, linha.data(), linha.size());
    pdf.usado += linha.size();
}

void DesenhaTexto(Escritor &esc, float x, float y, std::string_view fonte, std::string_view atrib,
                  std::string &texto) {
    TraceValor("texto", texto);
    // Tested before the accent step: a text that the step empties (a lone
    // backslash) still gives an element.
    if (texto.empty()) return;
    Buffer &pdf = esc.pdf;
    AnexaLinha(pdf, "<texto>\n");
    AnexaReal(pdf, "    <x>", x, "</x>\n");
    AnexaReal(pdf, "    <y>", y, "</y>\n");
    AnexaTexto(pdf, "    <fonte>", fonte, "</fonte>\n");
    AnexaTexto(pdf, "    <atrib>", atrib, "</atrib>\n");
    acentua(texto, esc.acentos);
    AnexaTexto(pdf, "    <buf>", texto, "</buf>\n");
    AnexaLinha(pdf, "</texto>\n");
}

void DesenhaLinha(Escritor &esc, float x1, float y1, float x2, float y2, int espessura) {
    Trace("linha\n");
    Buffer &pdf = esc.pdf;
    AnexaLinha(pdf, "<linha>\n");
    AnexaReal(pdf, "    <x1>", x1, "</x1>\n");
    AnexaReal(pdf, "    <y1>", y1, "</y1>\n");
    AnexaReal(pdf, "    <x2>", x2, "</x2>\n");
    AnexaReal(pdf, "    <y2>", y2, "</y2>\n");
    AnexaInteiro(pdf, "    <espessura>", espessura, "</espessura>\n");
    AnexaLinha(pdf, "</linha>\n");
}

void DesenhaRetang(Escritor &esc, float x, float y, float largura, float altura, int cinza,
                   int borda) {
    Trace("retang\n");
    Buffer &pdf = esc.pdf;
    AnexaLinha(pdf, "<retangulo>\n");
    AnexaReal(pdf, "    <x1>", x, "</x1>\n");
    AnexaReal(pdf, "    <y1>", y, "</y1>\n");
    // The far corner is summed in double and printed as such: 0.1 + 0.025
    // must print 0.13, which a single-precision sum would not.
    AnexaReal(pdf, "    <x2>", static_cast<double>(x) + static_cast<double>(largura), "</x2>\n");
    AnexaReal(pdf, "    <y2>", static_cast<double>(y) + static_cast<double>(altura), "</y2>\n");
    AnexaInteiro(pdf, "    <cinza>", cinza, "</cinza>\n");
    AnexaInteiro(pdf, "    <borda>", borda, "</borda>\n");
    AnexaLinha(pdf, "</retangulo>\n");
}

void DesenhaRetangA(Escritor &esc, float x, float y, float largura, float altura,
                    std::string_view cantos, int espessura) {
    // The format gives inches; the printer frame wants dots, placed with the
    // same margins as the signature text.
    retanga(esc.saida, EmPontos(x, esc.ajustes.margemx), EmPontos(y, esc.ajustes.margemy),
            EmPontos(largura, 0), EmPontos(altura, 0), cantos, espessura);
}

void DesenhaImagem(Escritor &esc, float x, float y, float largura, float altura,
                   std::string_view arquivo) {
    TraceValor("imagem", arquivo);
    Buffer &pdf = esc.pdf;
    AnexaLinha(pdf, "<imagem>\n");
    AnexaReal(pdf, "    <x>", x, "</x>\n");
    AnexaReal(pdf, "    <y>", y, "</y>\n");
    AnexaReal(pdf, "    <largura>", largura, "</largura>\n");
    AnexaReal(pdf, "    <altura>", altura, "</altura>\n");
    AnexaTexto(pdf, "    <arquivo>", arquivo, "</arquivo>\n");
    AnexaLinha(pdf, "</imagem>\n");
}

void DesenhaCodBar(Escritor &esc, float x, float y, int altura, std::string_view tipo,
                   std::string &conteudo, float modulo) {
    conteudo.resize(ConteudoDoCodigo(conteudo).size());
    TraceValor("codbar", conteudo);
    if (conteudo.empty()) return;
    Buffer &pdf = esc.pdf;
    AnexaLinha(pdf, "<codbar>\n");
    AnexaReal(pdf, "    <x>", x, "</x>\n");
    AnexaReal(pdf, "    <y>", y, "</y>\n");
    AnexaInteiro(pdf, "    <altura>", altura, "</altura>\n");
    AnexaTexto(pdf, "    <tipo>", tipo, "</tipo>\n");
    AnexaConteudo(pdf, "    <conteudo>", conteudo, "</conteudo>\n");
    if (modulo > 0) {
        // Three decimals: modules are thousandths of an inch (13 mil).
        char *d = Copia(Reserva(pdf, 64), "    <modulo>");
        d = std::to_chars(d, d + 40, static_cast<double>(modulo), std::chars_format::fixed, 3).ptr;
        Confirma(pdf, Copia(d, "</modulo>\n"));
    }
    AnexaLinha(pdf, "</codbar>\n");
}

void DesenhaCodigo2D(Escritor &esc, float x, float y, float lado, std::string_view tipo,
                     std::string &conteudo) {
    conteudo = std::string(ConteudoDoCodigo2D(conteudo));
    TraceValor("codigo2d", conteudo);
    if (conteudo.empty()) return;
    Buffer &pdf = esc.pdf;
    AnexaLinha(pdf, "<codigo2d>\n");
    AnexaReal(pdf, "    <x>", x, "</x>\n");
    AnexaReal(pdf, "    <y>", y, "</y>\n");
    AnexaReal(pdf, "    <lado>", lado, "</lado>\n");
    AnexaTexto(pdf, "    <tipo>", tipo, "</tipo>\n");
    AnexaConteudo(pdf, "    <conteudo>", conteudo, "</conteudo>\n");
    AnexaLinha(pdf, "</codigo2d>\n");
}

void AjustaPapel(AjustesPagina &a, std::string_view nome) {
    if (const DefPapel *p = AchaPapel(nome); p != nullptr) a.papel = p->papel;
}

void AjustaOrientacao(AjustesPagina &a, std::string_view nome) {
    if (nome == kRetrato) {
        a.orientacao = 'p';
    } else if (nome == kPaisagem) {
        a.orientacao = 'l';
    }
}

void AjustaDuplex(AjustesPagina &a, bool duplex) {
    a.duplex = duplex;
}

void DefineMargemVertical(AjustesPagina &a, int pontos) {
    a.margemy = pontos;
}

void NovoGrupoDeObjetos(AjustesPagina &a) {
    a.fonte.clear();
}

void LembraFonte(AjustesPagina &a, std::string_view fonte) {
    a.fonte.assign(fonte);
}

std::string_view ConteudoPdf(const Escritor &esc) {
    return ConteudoBuffer(esc.pdf);
}

void ImprimePdf(Escritor &esc) {
    EscreveSaida(esc.saida, ConteudoBuffer(esc.pdf));
    EsvaziaBuffer(esc.pdf);
    esc.inicio_do_lado = 0;
}
