#include "render/desenho/descricao.h"

#include <libxml/parser.h>
#include <libxml/xmlmemory.h>
// The parser's limits that the messages name (XML_MAX_NAME_LENGTH,
// XML_MAX_TEXT_LENGTH, xmlParserMaxDepth) are declared only here.
#include <libxml/parserInternals.h>

#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <folimar/utf.h>

#include "base/lugar.h"
#include "base/memoria.h"
#include "page/chave.h"
#include "page/pagina.h"
#include "render/desenho/avisos.h"

namespace {

// The children of the drawn elements; one table so that a name is looked up
// once and every element keeps its fields in one array.
enum Campo {
    kX,
    kY,
    kFonte,
    kAtrib,
    kBuf,
    kX1,
    kY1,
    kX2,
    kY2,
    kEspessura,
    kCinza,
    kBorda,
    kLargura,
    kAltura,
    kArquivo,
    kTipo,
    kConteudo,
    kModulo,
    kLado,
    kCampos
};
constexpr std::array<const char *, kCampos> kNomesCampos = {
    "x",       "y",    "fonte",     "atrib",  "buf",   "x1",      "y1",
    "x2",      "y2",   "espessura", "cinza",  "borda", "largura", "altura",
    "arquivo", "tipo", "conteudo",  "modulo", "lado"};

enum class Tipo {
    Nenhum,
    Texto,
    Linha,
    Retangulo,
    Imagem,
    CodBar,
    Codigo2D,
    Formato,
    Orientacao,
    Duplex,
    SaltaPagina,
    Desconhecido
};

struct NomeTipo {
    const char *nome;
    Tipo tipo;
};
constexpr NomeTipo kTipos[] = {
    {"texto", Tipo::Texto},         {"linha", Tipo::Linha},
    {"retangulo", Tipo::Retangulo}, {"imagem", Tipo::Imagem},
    {"codbar", Tipo::CodBar},       {"codigo2d", Tipo::Codigo2D},
    {"formato", Tipo::Formato},     {"orientacao", Tipo::Orientacao},
    {"duplex", Tipo::Duplex},       {"salta_pagina", Tipo::SaltaPagina},
};

// A field longer than this is cut: no page holds more.
constexpr size_t kCampoMaximo = 1 << 16;
// Positions and sizes beyond this many inches are no page's.
constexpr double kPolegadasMaximas = 1000;

bool EhBranco(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view Apara(std::string_view s) {
    while (!s.empty() && EhBranco(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && EhBranco(s.back()))
        s.remove_suffix(1);
    return s;
}

}  // namespace

bool LeDecimal(std::string_view texto, double &valor) {
    texto = Apara(texto);
    if (!texto.empty() && texto[0] == '+') texto.remove_prefix(1);
    if (texto.empty()) return false;
    auto [fim, erro] =
        std::from_chars(texto.data(), texto.data() + texto.size(), valor, std::chars_format::fixed);
    return erro == std::errc() && fim == texto.data() + texto.size() && std::isfinite(valor);
}

bool LeInteiro(std::string_view texto, long &valor) {
    texto = Apara(texto);
    if (!texto.empty() && texto[0] == '+') texto.remove_prefix(1);
    if (texto.empty()) return false;
    auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    return erro == std::errc() && fim == texto.data() + texto.size();
}

struct Descricao {
    int documento = 0;
    ReceptorLados *receptor = nullptr;
    xmlParserCtxtPtr contexto = nullptr;
    std::string erro;
    bool terminando = false;
    bool algo = false;  // bytes other than blanks were fed

    int profundidade = 0;
    bool raiz_vista = false;
    bool fim_raiz = false;
    Tipo tipo = Tipo::Nenhum;  // of the depth-1 element at hand
    int campo = -1;            // of the depth-2 element at hand, -1 none
    bool coletando = false;
    std::string texto;  // characters of the leaf at hand
    std::array<std::string, kCampos> campos;
    unsigned presentes = 0;

    Papel papel = kPapelInicial;
    bool paisagem = false;
    bool duplex = false;
    int paginas = 0;
    bool excedeu = false;        // the side at hand has more elements than are kept
    size_t texto_do_lado = 0;    // text bytes kept for the side at hand
    bool excedeu_texto = false;  // and some were dropped
    Lado lado;
};

namespace {

// Control bytes left out of texts, over the whole run.
std::atomic<long> controles{0};

// The side being read, named as every message of both programs names a page.
std::string Onde(const Descricao &d) {
    std::string s(1, '(');
    s += NomeDoLugar({d.documento, d.paginas + 1, d.lado.tem_chave ? &d.lado.chave : nullptr});
    s += ')';
    return s;
}

void Falha(Descricao &d, const std::string &mensagem) {
    if (d.erro.empty())
        d.erro =
            "Erro no " +
            NomeDoLugar({d.documento, d.paginas + 1, d.lado.tem_chave ? &d.lado.chave : nullptr}) +
            ": " + mensagem;
    xmlStopParser(d.contexto);
}

// libxml2 hands texts over in UTF-8; the drawing wants the document's own
// ISO-8859-1 bytes back, which every character of such a document has.
// Bytes that cannot be drawn are left out, counted, but a barcode's content
// keeps them (`guarda_controles`): a symbol drawn without them would scan
// as other content, so the drawing refuses it with a warning of its own.
std::string ParaLatin1(std::string_view utf8, bool guarda_controles = false) {
    std::string s;
    s.reserve(utf8.size());
    long fora = 0;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        unsigned cp;
        size_t n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c & 0xe0) == 0xc0 && i + 1 < utf8.size()) {
            cp = ((c & 0x1fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3fu);
            n = 2;
        } else if ((c & 0xf0) == 0xe0 && i + 2 < utf8.size()) {
            cp = ((c & 0x0fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 2]) & 0x3fu);
            n = 3;
        } else {
            cp = 0x100;  // beyond ISO-8859-1
            n = 1;
            while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xc0) == 0x80)
                ++n;
        }
        i += n;
        if (cp >= kMarcaDeControle && cp < kMarcaDeControle + 0x80) {
            if (guarda_controles)
                s += static_cast<char>(cp - kMarcaDeControle);
            else
                controles.fetch_add(1, std::memory_order_relaxed);
        } else if (cp == '\t' && !guarda_controles) {
            s += ' ';
        } else if (cp <= 0xff && !Desenhavel(static_cast<unsigned char>(cp)) && !guarda_controles) {
            controles.fetch_add(1, std::memory_order_relaxed);
        } else if (cp > 0xff) {
            // The Windows-1252 characters have their bytes (a &#8364; is the
            // euro sign at 0x80); the rest of Unicode is no page's.
            const int b = uni2asc(cp);
            if (b < 0) ++fora;
            s += b < 0 ? '?' : static_cast<char>(b);
        } else {
            s += static_cast<char>(cp);
        }
    }
    if (fora > 0) AvisoContado("caracteres fora do ISO-8859-1 desenhados como ?");
    return s;
}

bool Tem(const Descricao &d, Campo c) {
    return (d.presentes >> c) & 1u;
}

const char *NomeTipo(Tipo t) {
    for (const auto &n : kTipos)
        if (n.tipo == t) return n.nome;
    return "?";
}

// The field as a number of inches, in points. False (and the parser
// stopped) for a malformed number.
bool Polegadas(Descricao &d, Campo c, double &pontos) {
    double v;
    if (!LeDecimal(d.campos[c], v)) {
        Falha(d, std::string("numero invalido em <") + kNomesCampos[c] + "> de <" +
                     NomeTipo(d.tipo) + "> [" + std::string(Apara(d.campos[c])) + "]");
        return false;
    }
    pontos = v * kPontosPorPolegada;
    return true;
}

bool Inteiro(Descricao &d, Campo c, long &v) {
    if (!LeInteiro(d.campos[c], v)) {
        Falha(d, std::string("numero invalido em <") + kNomesCampos[c] + "> de <" +
                     NomeTipo(d.tipo) + "> [" + std::string(Apara(d.campos[c])) + "]");
        return false;
    }
    return true;
}

bool Faltam(Descricao &d, std::initializer_list<Campo> exigidos) {
    for (Campo c : exigidos) {
        if (!Tem(d, c)) {
            Aviso("campo", std::string("elemento <") + NomeTipo(d.tipo) + "> sem <" +
                               kNomesCampos[c] + "> " + Onde(d) + " nao desenhado");
            return true;
        }
    }
    return false;
}

bool ForaDaPagina(Descricao &d, std::initializer_list<double> pontos) {
    for (double p : pontos) {
        if (std::abs(p) > kPolegadasMaximas * kPontosPorPolegada) {
            Aviso("fora", std::string("elemento <") + NomeTipo(d.tipo) +
                              "> muito longe da pagina " + Onde(d) + " nao desenhado");
            return true;
        }
    }
    return false;
}

std::string FormataPolegadas(double v) {
    char b[32];
    auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::general);
    return std::string(b, r.ptr);
}

long Limita(long v, long minimo, long maximo, const char *campo) {
    if (v >= minimo && v <= maximo) return v;
    AvisoContado(std::string("valor de <") + campo + "> fora de " + std::to_string(minimo) + ".." +
                 std::to_string(maximo) + " limitado");
    return v < minimo ? minimo : maximo;
}

// A barcode's own module and a matrix symbol's side, in points: a
// thousandth of an inch to an inch (the bounds of --module), and a tenth of
// an inch to ten.
constexpr double kModuloMinimo = 0.001 * kPontosPorPolegada, kModuloMaximo = kPontosPorPolegada;
constexpr double kLadoMinimo = 0.1 * kPontosPorPolegada, kLadoMaximo = 10 * kPontosPorPolegada;

double LimitaReal(double v, double minimo, double maximo, const char *campo) {
    if (v >= minimo && v <= maximo) return v;
    AvisoContado(std::string("valor de <") + campo + "> fora de " +
                 FormataPolegadas(minimo / kPontosPorPolegada) + ".." +
                 FormataPolegadas(maximo / kPontosPorPolegada) + " polegadas limitado");
    return v < minimo ? minimo : maximo;
}

Fonte LeFonte(Descricao &d) {
    Fonte f;
    const std::string_view nome = Apara(d.campos[kFonte]);
    f.face = FonteFixa(nome) ? Face::Mono : Face::Sans;
    long tamanho = 0;
    if (nome.size() > 1) {
        std::string_view n = Apara(nome.substr(1));
        const char *fim = n.data() + n.size();
        auto r = std::from_chars(n.data(), fim, tamanho);
        if (r.ec != std::errc()) tamanho = 0;
    }
    if (tamanho <= 0 || tamanho > 1000) {
        Aviso("fonte", "fonte [" + std::string(nome) + "] sem tamanho valido " + Onde(d) +
                           ": desenhada com 10 pontos");
        tamanho = 10;
    }
    f.tamanho = static_cast<double>(tamanho);
    const std::string &atrib = d.campos[kAtrib];
    f.negrito = atrib.find('N') != std::string::npos;
    f.italico = atrib.find('I') != std::string::npos;
    return f;
}

// Elements kept for one side at most: beyond them a side is no page of a
// report, and memory must not grow with it.
constexpr size_t kElementosPorLado = 20000;

void FechaElemento(Descricao &d) {
    auto &el = d.lado.elementos;
    if (el.size() >= kElementosPorLado) {
        if (!d.excedeu)
            Aviso("excedentes", "mais de " + std::to_string(kElementosPorLado) + " elementos " +
                                    Onde(d) + ": os excedentes nao foram desenhados");
        d.excedeu = true;
        return;
    }
    switch (d.tipo) {
        case Tipo::Texto: {
            if (Faltam(d, {kX, kY})) return;
            Texto t;
            if (!Polegadas(d, kX, t.x) || !Polegadas(d, kY, t.y)) return;
            if (ForaDaPagina(d, {t.x, t.y})) return;
            t.centrado = t.x == kXCentrado * kPontosPorPolegada;
            t.fonte = LeFonte(d);
            t.texto = ParaLatin1(d.campos[kBuf]);
            if (t.texto.empty()) return;
            if (d.texto_do_lado + t.texto.size() > kTextoPorLado) {
                if (!d.excedeu_texto)
                    Aviso("excedentes", "mais de " + std::to_string(kTextoPorLado) +
                                            " bytes de texto " + Onde(d) +
                                            ": os excedentes nao foram desenhados");
                d.excedeu_texto = true;
                return;
            }
            d.texto_do_lado += t.texto.size();
            el.emplace_back(std::move(t));
            return;
        }
        case Tipo::Linha: {
            if (Faltam(d, {kX1, kY1, kX2, kY2})) return;
            Linha l;
            long e = 1;
            if (!Polegadas(d, kX1, l.x1) || !Polegadas(d, kY1, l.y1) || !Polegadas(d, kX2, l.x2) ||
                !Polegadas(d, kY2, l.y2) || (Tem(d, kEspessura) && !Inteiro(d, kEspessura, e)))
                return;
            if (ForaDaPagina(d, {l.x1, l.y1, l.x2, l.y2})) return;
            l.espessura = static_cast<double>(Limita(e, 0, 720, "espessura"));
            el.emplace_back(l);
            return;
        }
        case Tipo::Retangulo: {
            if (Faltam(d, {kX1, kY1, kX2, kY2})) return;
            Retangulo r;
            long cinza = 0, borda = 0;
            if (!Polegadas(d, kX1, r.x1) || !Polegadas(d, kY1, r.y1) || !Polegadas(d, kX2, r.x2) ||
                !Polegadas(d, kY2, r.y2) || (Tem(d, kCinza) && !Inteiro(d, kCinza, cinza)) ||
                (Tem(d, kBorda) && !Inteiro(d, kBorda, borda)))
                return;
            if (ForaDaPagina(d, {r.x1, r.y1, r.x2, r.y2})) return;
            r.cinza = static_cast<int>(Limita(cinza, 0, 100, "cinza"));
            r.borda = static_cast<double>(Limita(borda, 0, 720, "borda"));
            el.emplace_back(r);
            return;
        }
        case Tipo::Imagem: {
            if (Faltam(d, {kX, kY, kLargura, kAltura, kArquivo})) return;
            Imagem im;
            if (!Polegadas(d, kX, im.x) || !Polegadas(d, kY, im.y) ||
                !Polegadas(d, kLargura, im.largura) || !Polegadas(d, kAltura, im.altura))
                return;
            if (ForaDaPagina(d, {im.x, im.y, im.largura, im.altura})) return;
            im.arquivo = ParaLatin1(Apara(d.campos[kArquivo]));
            el.emplace_back(std::move(im));
            return;
        }
        case Tipo::CodBar: {
            if (Faltam(d, {kX, kY, kAltura, kTipo, kConteudo})) return;
            CodBar c;
            long altura = 0;
            if (!Polegadas(d, kX, c.x) || !Polegadas(d, kY, c.y) || !Inteiro(d, kAltura, altura))
                return;
            if (ForaDaPagina(d, {c.x, c.y})) return;
            c.altura = static_cast<double>(Limita(altura, 1, 7200, "altura"));
            if (Tem(d, kModulo)) {
                double modulo;
                if (!Polegadas(d, kModulo, modulo)) return;
                c.modulo = LimitaReal(modulo, kModuloMinimo, kModuloMaximo, "modulo");
            }
            c.tipo = ParaLatin1(Apara(d.campos[kTipo]));
            c.conteudo = ParaLatin1(Apara(d.campos[kConteudo]), true);
            el.emplace_back(std::move(c));
            return;
        }
        case Tipo::Codigo2D: {
            if (Faltam(d, {kX, kY, kLado, kTipo, kConteudo})) return;
            CodBar c;
            if (!Polegadas(d, kX, c.x) || !Polegadas(d, kY, c.y) || !Polegadas(d, kLado, c.lado))
                return;
            if (ForaDaPagina(d, {c.x, c.y, c.lado})) return;
            c.lado = LimitaReal(c.lado, kLadoMinimo, kLadoMaximo, "lado");
            c.tipo = ParaLatin1(Apara(d.campos[kTipo]));
            c.conteudo = ParaLatin1(Apara(d.campos[kConteudo]), true);
            el.emplace_back(std::move(c));
            return;
        }
        default:
            return;
    }
}

void EntregaLado(Descricao &d) {
    Lado &l = d.lado;
    l.documento = d.documento;
    l.pagina = ++d.paginas;
    l.largura = DadosDoPapel(d.papel).largura;
    l.altura = DadosDoPapel(d.papel).altura;
    if (d.paisagem) std::swap(l.largura, l.altura);
    l.duplex = d.duplex;
    // The receiver may take the side's strings; the bill's key lasts.
    std::string chave = l.chave;
    d.receptor->RecebeLado(l);
    l.chave = std::move(chave);
    d.excedeu = false;
    d.excedeu_texto = false;
    d.texto_do_lado = 0;
    l.elementos.clear();
    l.pcl.clear();
    // The bill goes on on the next side until another key starts one.
    l.conta_nova = false;
}

// A bill's key: an instruction child of the root. Others (and a key's
// instruction anywhere else) are passed over.
void Instrucao(void *ctx, const xmlChar *alvo, const xmlChar *dados) {
    auto &d = *static_cast<Descricao *>(ctx);
    if (d.profundidade != 1 || alvo == nullptr ||
        kInstrucaoChave != reinterpret_cast<const char *>(alvo))
        return;
    d.lado.chave = DecodificaChave(dados == nullptr ? "" : reinterpret_cast<const char *>(dados));
    d.lado.tem_chave = true;
    d.lado.conta_nova = true;
    d.receptor->ChaveDoLado(d.lado.chave);
}

// An element's name as warnings show it: a name of any length is no name
// of the page description's, and the first bytes tell it.
std::string Nomeado(const char *nome) {
    constexpr size_t kMostrado = 64;
    std::string s(nome, strnlen(nome, kMostrado + 1));
    if (s.size() > kMostrado) {
        s.resize(kMostrado);
        s += "...";
    }
    return s;
}

Tipo TipoDe(const char *nome) {
    for (const auto &n : kTipos)
        if (std::strcmp(n.nome, nome) == 0) return n.tipo;
    return Tipo::Desconhecido;
}

void Inicio(void *ctx, const xmlChar *local, const xmlChar *, const xmlChar *, int,
            const xmlChar **, int, int, const xmlChar **) {
    auto &d = *static_cast<Descricao *>(ctx);
    const char *nome = reinterpret_cast<const char *>(local);
    const int nivel = d.profundidade++;
    if (nivel == 0) {
        if (d.raiz_vista || std::strcmp(nome, "pdf") != 0)
            Falha(d, "o documento nao e uma descricao de pagina (raiz <" + Nomeado(nome) + ">)");
        d.raiz_vista = true;
        return;
    }
    if (nivel == 1) {
        d.tipo = TipoDe(nome);
        d.presentes = 0;
        d.campo = -1;
        for (auto &c : d.campos)
            c.clear();
        d.texto.clear();
        d.coletando = d.tipo == Tipo::Formato || d.tipo == Tipo::Orientacao;
        if (d.tipo == Tipo::Desconhecido)
            AvisoContado("elemento desconhecido <" + Nomeado(nome) + "> ignorado");
        return;
    }
    d.coletando = false;
    if (nivel == 2 && d.tipo != Tipo::Desconhecido) {
        d.campo = -1;
        for (int i = 0; i < kCampos; ++i)
            if (std::strcmp(kNomesCampos[i], nome) == 0) d.campo = i;
        if (d.campo < 0)
            AvisoContado("elemento desconhecido <" + Nomeado(nome) + "> em <" + NomeTipo(d.tipo) +
                         "> ignorado");
        d.texto.clear();
        d.coletando = d.campo >= 0;
        return;
    }
    AvisoContado("elemento desconhecido <" + Nomeado(nome) + "> ignorado");
}

void Caracteres(void *ctx, const xmlChar *ch, int n) {
    auto &d = *static_cast<Descricao *>(ctx);
    if (!d.coletando) return;
    const size_t cabe = kCampoMaximo - std::min(kCampoMaximo, d.texto.size());
    if (static_cast<size_t>(n) > cabe) {
        // One warning for the text, however many pieces the parser hands over.
        if (cabe > 0) AvisoContado("texto longo demais cortado");
        n = static_cast<int>(cabe);
    }
    d.texto.append(reinterpret_cast<const char *>(ch), static_cast<size_t>(n));
}

void Fim(void *ctx, const xmlChar *local, const xmlChar *, const xmlChar *) {
    auto &d = *static_cast<Descricao *>(ctx);
    const int nivel = --d.profundidade;
    if (nivel == 2 && d.campo >= 0) {
        d.campos[d.campo] = std::move(d.texto);
        d.texto.clear();
        d.presentes |= 1u << d.campo;
        d.campo = -1;
        d.coletando = false;
        return;
    }
    if (nivel == 1) {
        d.coletando = false;
        switch (d.tipo) {
            case Tipo::Formato: {
                const std::string_view v = Apara(d.texto);
                if (const DefPapel *p = AchaPapel(v); p != nullptr)
                    d.papel = p->papel;
                else
                    Aviso("formato", "formato [" + std::string(v) + "] desconhecido " + Onde(d) +
                                         ": " + std::string(DadosDoPapel(kPapelInicial).nome) +
                                         " em seu lugar");
                break;
            }
            case Tipo::Orientacao: {
                const std::string_view v = Apara(d.texto);
                if (v == kRetrato || v == kPaisagem)
                    d.paisagem = v == kPaisagem;
                else
                    Aviso("orientacao", "orientacao [" + std::string(v) + "] desconhecida " +
                                            Onde(d) + ": " + std::string(kRetrato) +
                                            " em seu lugar");
                break;
            }
            case Tipo::Duplex:
                d.duplex = true;
                break;
            case Tipo::SaltaPagina:
                EntregaLado(d);
                break;
            default:
                FechaElemento(d);
        }
        d.tipo = Tipo::Nenhum;
        return;
    }
    if (nivel == 0) {
        d.fim_raiz = true;
        if (d.receptor->RaizFechaLado()) {
            Aviso("fim",
                  "pagina sem <salta_pagina /> no fim " + Onde(d) + ": desenhada assim mesmo");
            EntregaLado(d);
        }
    }
    (void)local;
}

void SubconjuntoInterno(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *) {
    Falha(*static_cast<Descricao *>(ctx), "declaracoes DOCTYPE nao sao aceitas");
}

// The XML reader's own bounds, which a document can run into: which one,
// from the reader's error. An empty text when the error is another.
std::string Limite(const xmlError &e) {
    const std::string_view m = e.message != nullptr ? e.message : "";
    if (e.code == XML_ERR_NAME_TOO_LONG)
        return "nome com mais de " + std::to_string(XML_MAX_NAME_LENGTH) + " bytes";
    if (m.find("Excessive depth") != std::string_view::npos)
        return "mais de " + std::to_string(xmlParserMaxDepth) + " niveis de elementos";
    if (m.find("Huge input lookup") != std::string_view::npos ||
        m.find("too long") != std::string_view::npos ||
        m.find("too big") != std::string_view::npos || m.find("huge") != std::string_view::npos)
        return "item com mais de " + std::to_string(XML_MAX_TEXT_LENGTH) + " bytes";
    if (e.code == XML_ERR_NO_MEMORY) return "memoria do leitor de XML esgotada";
    return {};
}

void ErroXml(void *ctx, xmlErrorPtr e) {
    auto &d = *static_cast<Descricao *>(ctx);
    // Memory the parser could not have is the run's end, as anywhere else.
    if (e != nullptr && e->code == XML_ERR_NO_MEMORY) SemMemoria();
    if (e == nullptr || e->level < XML_ERR_ERROR || !d.erro.empty()) return;
    const std::string limite = Limite(*e);
    if (!limite.empty())
        Falha(d, "XML malformado na linha " + std::to_string(e->line) +
                     ": limite do leitor de XML (" + limite + ")");
    else if (d.terminando && d.raiz_vista)
        Falha(d, "documento truncado");
    else if (d.terminando && !d.algo)
        Falha(d, "documento vazio");
    else
        Falha(d, "XML malformado na linha " + std::to_string(e->line));
}

// libxml2's memory through functions that end the run, as every allocation
// of the program does when memory runs out, with "Memoria insuficiente": its
// own paths for a failed allocation are not to be trusted (an encoding
// declaration read with no memory left crashes in its error report).
void *Aloca(size_t n) {
    void *p = std::malloc(n);
    if (p == nullptr && n != 0) SemMemoria();
    return p;
}
void *Realoca(void *p, size_t n) {
    void *q = std::realloc(p, n);
    if (q == nullptr && n != 0) SemMemoria();
    return q;
}
char *Duplica(const char *s) {
    const size_t n = std::strlen(s) + 1;
    return static_cast<char *>(std::memcpy(Aloca(n), s, n));
}

void IniciaXml() {
    static std::once_flag feito;
    std::call_once(feito, [] {
        xmlMemSetup(std::free, Aloca, Realoca, Duplica);
        xmlInitParser();
    });
}

void Libera(Descricao *d) {
    if (d->contexto != nullptr) xmlFreeParserCtxt(d->contexto);
    delete d;
}

}  // namespace

void PreparaXml() {
    xmlMemSetup(
        std::free,
        [](size_t n) {
            void *p = std::malloc(n);
            if (p == nullptr) SemMemoria();
            return p;
        },
        [](void *p, size_t n) {
            void *q = std::realloc(p, n);
            if (q == nullptr && n > 0) SemMemoria();
            return q;
        },
        [](const char *s) {
            char *c = strdup(s);
            if (c == nullptr) SemMemoria();
            return c;
        });
}

std::unique_ptr<Descricao, void (*)(Descricao *)> CriaDescricao(int documento,
                                                                ReceptorLados &receptor) {
    IniciaXml();
    std::unique_ptr<Descricao, void (*)(Descricao *)> d(new Descricao, Libera);
    d->documento = documento;
    d->receptor = &receptor;
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = Inicio;
    sax.endElementNs = Fim;
    sax.characters = Caracteres;
    sax.processingInstruction = Instrucao;
    sax.internalSubset = SubconjuntoInterno;
    sax.serror = ErroXml;
    d->contexto = xmlCreatePushParserCtxt(&sax, d.get(), nullptr, 0, nullptr);
    if (d->contexto == nullptr) SemMemoria();
    xmlCtxtUseOptions(d->contexto, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    return d;
}

bool AlimentaDescricao(Descricao &d, std::string_view bloco) {
    if (!d.algo && bloco.find_first_not_of(" \t\r\n") != std::string_view::npos) d.algo = true;
    while (d.erro.empty() && !bloco.empty()) {
        // The parser takes an int length.
        const size_t n = std::min<size_t>(bloco.size(), 1 << 20);
        xmlParseChunk(d.contexto, bloco.data(), static_cast<int>(n), 0);
        // A parser that stops without a word of error has run out of memory
        // for its input (libxml2 tells the buffer's failure to standard
        // error only): that is no fault of the stream.
        if (d.erro.empty() && d.contexto->instate == XML_PARSER_EOF) throw std::bad_alloc();
        bloco.remove_prefix(n);
    }
    return d.erro.empty();
}

bool TerminaDescricao(Descricao &d) {
    if (!d.erro.empty()) return false;
    d.terminando = true;
    xmlParseChunk(d.contexto, nullptr, 0, 1);
    // A buffer the parser could not grow stops it without an error of the
    // document's: the run is out of memory, not the document malformed.
    const xmlError *ultimo = xmlGetLastError();
    if (d.erro.empty() && !d.fim_raiz && ultimo != nullptr && ultimo->domain == XML_FROM_BUFFER &&
        ultimo->code == XML_ERR_NO_MEMORY)
        SemMemoria();
    if (d.erro.empty() && !d.fim_raiz)
        Falha(d, d.raiz_vista ? "documento truncado"
                 : d.algo     ? "XML malformado"
                              : "documento vazio");
    return d.erro.empty();
}

long ControlesDescartados() {
    return controles.load();
}
void ReiniciaControles() {
    controles.store(0);
}

const std::string &ErroDescricao(const Descricao &d) {
    return d.erro;
}
int PaginasDescricao(const Descricao &d) {
    return d.paginas;
}
