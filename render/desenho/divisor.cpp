#include "render/desenho/divisor.h"

#include "page/chave.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

#include "base/lugar.h"
#include "render/desenho/avisos.h"

namespace {

using Lexico = Divisor::Lexico;

constexpr char kEsc = 0x1b;

constexpr bool EhControle(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f;
}

bool EhBranco(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Drawings of printer sequences kept for one side at most: beyond them a
// side is no page of a report, and memory must not grow with it.
constexpr long kDesenhosPorLado = 20000;

// Longest name the scan keeps: longer ones are none of the page's.
constexpr size_t kNomeGuardado = 16;
// Of a bill's key instruction: the encoded key of a long key name, three
// times over.
constexpr size_t kChaveGuardada = 4096;

bool EhDesenhado(std::string_view nome) {
    return nome == "texto" || nome == "linha" || nome == "retangulo" || nome == "imagem" ||
           nome == "codbar" || nome == "codigo2d";
}

bool EmParte(const Divisor &d) {
    return d.guarda_de > 0 || d.guarda_ate != LONG_MAX;
}

// A warning of the splitter's own, dropped for a side outside the part.
void AvisoDoDivisor(const Divisor &d, const std::string &texto) {
    if (EmParte(d)) AvisosForaDaParte(ForaDaParte(d));
    AvisoContado(texto);
}

void Enfileira(Divisor &d) {
    if (d.lado_dos_desenhos != d.lados) {
        d.lado_dos_desenhos = d.lados;
        d.desenhos_do_lado = 0;
        d.texto_do_lado = 0;
    }
    // A side outside the part is counted as any (a drawing may make a side)
    // but nothing of it is kept.
    const bool fora = ForaDaParte(d);
    for (Elemento &e : d.feitos) {
        const auto *t = std::get_if<Texto>(&e);
        const size_t texto = t != nullptr ? t->texto.size() : 0;
        if (++d.desenhos_do_lado > kDesenhosPorLado || d.texto_do_lado + texto > kTextoPorLado) {
            if (!fora) ++d.excedentes;
            continue;
        }
        d.texto_do_lado += texto;
        if (!fora) d.fila.emplace_back(d.lados, std::move(e));
    }
    d.feitos.clear();
}

// Something other than blanks before any declaration is a document of its
// own, as the reading side takes it.
void Implicito(Divisor &d) {
    if (d.documentos > 0) return;
    d.documentos = 1;
    d.lados_antes_do_documento = d.lados;
}

// The stream cannot be read on: the message names where the splitter
// stands (a run after a root's end belongs to the next document).
void Falha(Divisor &d, const std::string &mensagem) {
    if (!d.erro.empty()) return;
    long documento = std::max(d.documentos, 1L);
    long pagina = d.lados - d.lados_antes_do_documento + 1;
    if (d.raiz_fechada) {
        ++documento;
        pagina = 1;
    }
    d.erro = "Erro no " + NomeDoLugar({documento, pagina, nullptr}) + ": " + mensagem;
}

void IniciaMarcacao(Divisor &d) {
    d.lexico = Lexico::Menor;
    d.menor = d.xml.size();
    d.nome.clear();
    d.casado = 0;
    d.descartando = false;
    d.em_conteudo = false;
}

constexpr uint64_t kHashVazio = 0xcbf29ce484222325ULL;

uint64_t MisturaNome(uint64_t hash, char c) {
    return (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
}

void GuardaNome(Divisor &d, char c) {
    d.hash_nome = MisturaNome(d.hash_nome, c);
    // The local part: a prefix is no part of what the page description
    // means, as the reader takes it.
    if (c == ':') {
        d.nome.clear();
        return;
    }
    if (d.nome.size() <= kNomeGuardado) d.nome += c;
}

// The XML reader keeps every name it meets for the whole document, and
// looks each up in a table that slows down as it fills: a document uses a
// few dozen names, so a few thousand end it. The names inside a dropped
// element count as well, so that a part ends where the whole stream ends.
void RegistraNome(Divisor &d, uint64_t hash) {
    uint64_t &visto = d.nomes_vistos[(hash ^ (hash >> 29)) % d.nomes_vistos.size()];
    if (visto == hash && hash != 0) return;
    if (d.nomes.size() < kNomesPorDocumento) {
        d.nomes.insert(hash);
    } else if (d.nomes.count(hash) == 0) {
        Falha(d, "mais de " + std::to_string(kNomesPorDocumento) +
                     " nomes de elementos diferentes no documento");
        return;
    }
    visto = hash;
}

// The name of a start tag is complete; `profundidade` is its parent's depth.
void NomeCompleto(Divisor &d) {
    RegistraNome(d, d.hash_nome);
    d.em_conteudo = d.profundidade == 2 && d.nome == "conteudo";
    if (d.profundidade != 1) return;
    if (d.nome == "salta_pagina") {
        ++d.lados;
        d.conteudo = false;
    } else if (EhDesenhado(d.nome)) {
        d.conteudo = true;
        if (ForaDaParte(d)) {
            d.podando = true;
            d.corte = d.menor;
            d.fecho = "</" + d.nome + ">";
            d.saltado = false;
        }
    }
}

void FimDaRaiz(Divisor &d) {
    const bool desenhos = d.lado_dos_desenhos == d.lados && d.desenhos_do_lado > 0;
    const bool lado = d.conteudo || desenhos;
    if (lado) ++d.lados;
    d.conteudo = false;
    d.raiz_fechada = true;
    d.finais.push_back(lado);
}

// The line feeds of the bytes dropped so far, where the parser reads next.
void DevolveLinhas(Divisor &d, size_t onde) {
    d.xml.insert(onde, static_cast<size_t>(d.linhas_podadas), '\n');
    d.linhas_podadas = 0;
}

// Drops what `xml` holds of the element being dropped past its start,
// its line feeds kept for when it ends.
void Poda(Divisor &d) {
    if (d.corte >= d.xml.size()) return;
    d.linhas_podadas += std::count(d.xml.begin() + static_cast<long>(d.corte), d.xml.end(), '\n');
    d.xml.resize(d.corte);
}

void NovoDocumento(Divisor &d, DestinoXml &destino) {
    // What was dropped of the document that ends keeps its lines.
    const size_t linhas = static_cast<size_t>(d.linhas_podadas);
    DevolveLinhas(d, d.menor);
    d.menor += linhas;
    const std::string resto = d.xml.substr(d.menor);
    d.xml.resize(d.menor);
    if (!d.xml.empty()) destino.Xml(d.xml);
    d.xml = resto;
    d.menor = 0;
    destino.InicioDocumento();
    ++d.documentos;
    d.lados_antes_do_documento = d.lados;
    d.profundidade = 0;
    d.conteudo = false;
    d.raiz_fechada = false;
    d.podando = false;  // a new document ends whatever was cut short
    d.nomes.clear();
    d.nomes_vistos.fill(0);
}

// One byte of the XML, through the scan. False when it is dropped (an
// attribute beyond the bound).
bool Lexica(Divisor &d, char c, DestinoXml &destino) {
    switch (d.lexico) {
        case Lexico::Texto:
            if (c == '<')
                IniciaMarcacao(d);
            else if (!EhBranco(c))
                Implicito(d);
            return true;
        case Lexico::Menor:
            if (c == '?') {
                d.lexico = Lexico::NomeInstrucao;
                return true;
            }
            if (c == '<') {
                IniciaMarcacao(d);
                return true;
            }
            Implicito(d);
            if (c == '!') {
                d.lexico = Lexico::Exclamacao;
            } else if (c == '/') {
                d.lexico = Lexico::NomeFim;
            } else {
                d.lexico = Lexico::Nome;
                d.atributos = 0;
                d.barra = false;
                d.hash_nome = kHashVazio;
                GuardaNome(d, c);
            }
            return true;
        case Lexico::NomeInstrucao:
            if (!EhBranco(c) && c != '?' && c != '<' && c != '>') {
                GuardaNome(d, c);
                return true;
            }
            if (d.nome == "xml" && c != '<' && c != '>') {
                d.xml += c;  // the new document's from its '<' on
                NovoDocumento(d, destino);
                d.xml.pop_back();
            } else {
                Implicito(d);
                d.em_chave = d.nome == kInstrucaoChave;
                d.chave.clear();
            }
            d.lexico = Lexico::Instrucao;
            d.casado = 0;
            if (c == '<') IniciaMarcacao(d);
            [[fallthrough]];
        case Lexico::Instrucao:
            if (c == '?') {
                d.casado = 1;
            } else if (c == '>' && d.casado == 1) {
                d.lexico = Lexico::Texto;
                if (d.em_chave) destino.ChaveBruta(d.lados, d.chave);
                d.em_chave = false;
                return true;
            } else {
                if (d.casado == 1 && d.em_chave && d.chave.size() < kChaveGuardada) d.chave += '?';
                d.casado = 0;
            }
            if (c != '?' && d.em_chave && d.chave.size() < kChaveGuardada) d.chave += c;
            return true;
        case Lexico::Exclamacao: {
            d.nome += c;
            constexpr std::string_view kComentario = "--", kCdata = "[CDATA[";
            if (d.nome == kComentario) {
                d.lexico = Lexico::Comentario;
                d.casado = 0;
            } else if (d.nome == kCdata) {
                d.lexico = Lexico::Cdata;
                d.casado = 0;
            } else if (!kComentario.starts_with(d.nome) && !kCdata.starts_with(d.nome)) {
                d.lexico = Lexico::Declaracao;
                d.colchetes = 0;
                d.nome.clear();
                if (c == '[') ++d.colchetes;
                if (c == '>') d.lexico = Lexico::Texto;
            }
            return true;
        }
        case Lexico::Comentario:
        case Lexico::Cdata: {
            const char fecho = d.lexico == Lexico::Comentario ? '-' : ']';
            if (c == fecho)
                d.casado = std::min<size_t>(d.casado + 1, 2);
            else if (c == '>' && d.casado == 2)
                d.lexico = Lexico::Texto;
            else
                d.casado = 0;
            return true;
        }
        case Lexico::Declaracao:
            if (c == '[') ++d.colchetes;
            if (c == ']') --d.colchetes;
            if (c == '>' && d.colchetes <= 0) d.lexico = Lexico::Texto;
            return true;
        case Lexico::Nome:
            if (c == '<') {
                IniciaMarcacao(d);
                return true;
            }
            if (!EhBranco(c) && c != '/' && c != '>') {
                GuardaNome(d, c);
                return true;
            }
            NomeCompleto(d);
            d.lexico = Lexico::Marcacao;
            d.nome.clear();
            [[fallthrough]];
        case Lexico::Marcacao:
            if (c == '<') {
                IniciaMarcacao(d);
                return true;
            }
            if (c == '>') {
                if (!d.barra)
                    ++d.profundidade;
                else if (d.profundidade == 0)
                    FimDaRaiz(d);  // an empty root
                d.lexico = Lexico::Texto;
                return true;
            }
            d.barra = c == '/';
            if (c == '"' || c == '\'') {
                d.aspas = c;
                d.lexico = Lexico::Aspas;
                return !d.descartando;
            }
            if (EhBranco(c) || c == '=' || c == '/') return !d.descartando || EhBranco(c);
            // A byte of an attribute's name: a new attribute when it follows
            // a blank or a value.
            if (d.nome.empty()) {
                d.nome += 'a';  // marks the attribute's name as begun
                if (++d.atributos == kAtributosPorElemento + 1)
                    AvisoDoDivisor(d, "atributos alem de " + std::to_string(kAtributosPorElemento) +
                                          " num elemento ignorados");
                d.descartando = d.atributos > kAtributosPorElemento;
            }
            return !d.descartando;
        case Lexico::Aspas:
            if (c == '<') {
                IniciaMarcacao(d);
                return true;
            }
            if (c == d.aspas) {
                d.lexico = Lexico::Marcacao;
                d.nome.clear();
                const bool guarda = !d.descartando;
                d.descartando = false;
                return guarda;
            }
            return !d.descartando;
        case Lexico::NomeFim:
            if (c == '<') {
                IniciaMarcacao(d);
            } else if (c == '>') {
                d.lexico = Lexico::Texto;
                if (d.profundidade > 0 && --d.profundidade == 0) FimDaRaiz(d);
            }
            return true;
    }
    return true;
}

// Whether a "<?xml" may be starting at `menor`, its bytes kept back.
bool Indeciso(const Divisor &d) {
    return d.lexico == Lexico::Menor ||
           (d.lexico == Lexico::NomeInstrucao && std::string_view("xml").starts_with(d.nome));
}

// One byte of an XML line.
void ByteXml(Divisor &d, char c, DestinoXml &destino) {
    if (EhControle(static_cast<unsigned char>(c))) {
        // XML cannot carry it; in a barcode's content its mark goes on in
        // its place (see kMarcaDeControle), for the barcode to be refused
        // by, and the reader tells of it.
        if (d.em_conteudo && d.lexico == Lexico::Texto && !d.podando) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            const auto b = static_cast<unsigned char>(c);
            d.xml += "&#xE0";
            d.xml += kHex[b >> 4];
            d.xml += kHex[b & 15];
            d.xml += ';';
        } else if (!ForaDaParte(d)) {
            ++d.controles;
        }
        return;
    }
    // A blank ends an attribute's name or value in a tag.
    if (d.lexico == Lexico::Marcacao && EhBranco(c)) d.nome.clear();
    if (Lexica(d, c, destino)) d.xml += c;
    if (c == '\n') d.inicio_linha = true;
    if (d.podando) {
        // Back at the root's children: the element ended with this byte.
        if (d.profundidade == 1 && d.lexico == Lexico::Texto) d.podando = false;
        if (!Indeciso(d)) Poda(d);
        if (!d.podando) DevolveLinhas(d, d.xml.size());
    }
}

// Bytes of an element being dropped that the scan only passes over, by
// where it stands: in its texts, in the names of the tags inside it (their
// names are no side's), in an end tag, in a quoted value. What ends such a
// stretch (markup, a line feed, after which a printer-language run may
// start, a quote) goes through `ByteXml`.
struct Planos {
    std::array<bool, 256> texto{}, nome{}, fim{}, aspas{};
};
constexpr Planos kPlanos = [] {
    Planos p;
    for (int c = 0; c < 256; ++c) {
        const bool marca = c == '<' || c == '\n';
        p.texto[c] = !marca && !EhControle(static_cast<unsigned char>(c));
        p.nome[c] =
            !marca && c != ' ' && c != '\t' && c != '\r' && c != '/' && c != '>' && c != ':';
        p.fim[c] = !marca && c != '>';
        p.aspas[c] = !marca && c != '"' && c != '\'';
    }
    return p;
}();

// The table of bytes passed over where the scan of a dropped element
// stands, or none.
const std::array<bool, 256> *Plano(const Divisor &d) {
    if (!d.podando) return nullptr;
    switch (d.lexico) {
        case Lexico::Texto:
            return &kPlanos.texto;
        case Lexico::Nome:
            return d.profundidade > 1 ? &kPlanos.nome : nullptr;
        case Lexico::NomeFim:
            return &kPlanos.fim;
        case Lexico::Aspas:
            return &kPlanos.aspas;
        default:
            return nullptr;
    }
}

// The content of a dropped element up to its end tag, when the block holds
// it and it is plain markup the scan would follow to the same end: tags
// that nest back to none, no comment, instruction, quote or printer run,
// no element of the same name, no tag without a name (the scan takes "<>"
// for the start of a name) or with a control byte (which the scan drops).
// Returns where the scan goes on, or `i` when the content must be scanned
// byte by byte.
size_t SaltaElemento(Divisor &d, std::string_view bloco, size_t i) {
    d.saltado = true;
    const size_t fim = bloco.find(d.fecho, i);
    if (fim == std::string_view::npos) return i;
    const std::string_view conteudo = bloco.substr(i, fim - i);
    if (conteudo.find("\n\x1b") != std::string_view::npos ||
        conteudo.find(std::string("<").append(d.fecho.substr(2, d.fecho.size() - 3))) !=
            std::string_view::npos)
        return i;
    int nivel = 0;
    for (size_t j = conteudo.find('<'); j != std::string_view::npos;
         j = conteudo.find('<', j + 1)) {
        if (j + 1 >= conteudo.size()) return i;
        const char c = conteudo[j + 1];
        if (c == '!' || c == '?' || c == '<' || c == '>') return i;
        const size_t maior = conteudo.find('>', j + 1);
        if (maior == std::string_view::npos) return i;
        const std::string_view marca = conteudo.substr(j + 1, maior - j - 1);
        if (marca.find_first_of("<\"'") != std::string_view::npos ||
            std::any_of(marca.begin(), marca.end(),
                        [](char b) { return EhControle(static_cast<unsigned char>(b)); }))
            return i;
        if (c == '/') {
            if (--nivel < 0) return i;
        } else if (conteudo[maior - 1] != '/') {
            ++nivel;
        }
        j = maior;
    }
    if (nivel != 0) return i;
    // The names of the tags inside, as the scan would take them: the first
    // byte, then up to a blank or a slash.
    for (size_t j = conteudo.find('<'); j != std::string_view::npos && d.erro.empty();
         j = conteudo.find('<', j + 1)) {
        const size_t maior = conteudo.find('>', j + 1);
        if (conteudo[j + 1] != '/') {
            const std::string_view marca = conteudo.substr(j + 1, maior - j - 1);
            const size_t fim_nome = std::min(marca.find_first_of(" \t\r\n/", 1), marca.size());
            uint64_t hash = kHashVazio;
            for (char b : marca.substr(0, fim_nome))
                hash = MisturaNome(hash, b);
            RegistraNome(d, hash);
        }
        j = maior;
    }
    // Where the scan of its end tag would leave it.
    d.profundidade = 1;
    d.lexico = Lexico::Texto;
    d.podando = false;
    Poda(d);
    d.linhas_podadas += std::count(conteudo.begin(), conteudo.end(), '\n');
    DevolveLinhas(d, d.xml.size());
    return fim + d.fecho.size();
}

// Where the next '<' or line feed stands in `bloco` from `j`, or its end:
// eight bytes at a time, the texts of a page being a few bytes to a line.
size_t ProximaMarca(std::string_view bloco, size_t j) {
    constexpr uint64_t kUns = 0x0101010101010101ULL, kAltos = 0x8080808080808080ULL;
    for (; j + 8 <= bloco.size(); j += 8) {
        uint64_t v;
        std::memcpy(&v, bloco.data() + j, 8);
        const uint64_t menor = v ^ (kUns * '<'), linha = v ^ (kUns * '\n');
        // A byte of 0 in either: its high bit, exact for the first such byte.
        const uint64_t achados = (((menor - kUns) & ~menor) | ((linha - kUns) & ~linha)) & kAltos;
        if (achados == 0) continue;
        if constexpr (std::endian::native == std::endian::little)
            return j + static_cast<size_t>(std::countr_zero(achados)) / 8;
        else
            return j + static_cast<size_t>(std::countl_zero(achados)) / 8;
    }
    while (j < bloco.size() && bloco[j] != '<' && bloco[j] != '\n')
        ++j;
    return j;
}

// SaltaElemento in one pass over the content, for DivideContando: the same test of
// the content, the same names registered, the same state after it, and `i`
// back for the content that must be scanned byte by byte.
size_t SaltaElementoDeUmaVez(Divisor &d, std::string_view bloco, size_t i) {
    // What ends a tag, or spoils it for the jump.
    static constexpr auto kMarca = [] {
        std::array<bool, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[c] = c != '>' && c != '<' && c != '"' && c != '\'' &&
                   !EhControle(static_cast<unsigned char>(c));
        return t;
    }();
    // What goes on with a tag's name.
    static constexpr auto kNome = [] {
        std::array<bool, 256> t = kMarca;
        for (char c : {' ', '\t', '\r', '\n', '/'})
            t[static_cast<unsigned char>(c)] = false;
        return t;
    }();
    // A content of more tags than this is left to SaltaElemento.
    constexpr int kNomes = 64;
    uint64_t nomes[kNomes];
    int n = 0;
    const std::string_view fecho = d.fecho;
    const std::string_view nome = fecho.substr(2, fecho.size() - 3);
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(bloco[k]); };
    const size_t tamanho = bloco.size();
    d.saltado = true;
    int nivel = 0;
    long linhas = 0;
    size_t j = i;
    for (;;) {
        // A text, up to a tag or a line feed (after which a printer-language
        // run may start).
        j = ProximaMarca(bloco, j);
        if (j == tamanho) return i;
        if (bloco[j] == '\n') {
            ++linhas;
            if (j + 1 < tamanho && bloco[j + 1] == kEsc) return i;
            ++j;
            continue;
        }
        if (j + 1 >= tamanho) return i;
        const char c = bloco[j + 1];
        // The first end tag of the element's name ends the content.
        if (c == '/' && j + 2 < tamanho && bloco[j + 2] == nome[0] &&
            bloco.substr(j).starts_with(fecho)) {
            if (nivel != 0) return i;
            break;
        }
        if (c == '!' || c == '?' || !kMarca[static_cast<unsigned char>(c)]) return i;
        if (c == nome[0] && bloco.substr(j + 1).starts_with(nome)) return i;
        if (c == '\n') ++linhas;
        // The tag, its name as the scan takes it: the first byte, then up
        // to a blank or a slash.
        uint64_t hash = MisturaNome(kHashVazio, c);
        size_t k = j + 2;
        if (c != '/')
            for (; k < tamanho && kNome[byte(k)]; ++k)
                hash = MisturaNome(hash, bloco[k]);
        for (; k < tamanho && kMarca[byte(k)]; ++k)
            if (bloco[k] == '\n') ++linhas;
        if (k == tamanho || bloco[k] != '>') return i;
        if (c == '/') {
            if (--nivel < 0) return i;
        } else {
            if (bloco[k - 1] != '/') ++nivel;
            if (n == kNomes) return SaltaElemento(d, bloco, i);
            nomes[n++] = hash;
        }
        j = k + 1;
    }
    for (int m = 0; m < n && d.erro.empty(); ++m)
        RegistraNome(d, nomes[m]);
    d.profundidade = 1;
    d.lexico = Lexico::Texto;
    d.podando = false;
    Poda(d);
    d.linhas_podadas += linhas;
    DevolveLinhas(d, d.xml.size());
    return j + fecho.size();
}

// The start tag "<name>" at `i` of a drawn element of a side outside the
// part, where the scan stands among the root's children: the splitter is
// left as the scan of the tag's bytes would leave it. Returns `i` for any
// other tag (a prefix, attributes, a blank, a control byte, one the block
// cuts), which is scanned byte by byte.
size_t AbreDescartado(Divisor &d, std::string_view bloco, size_t i) {
    size_t j = i + 1;
    while (j < bloco.size() && j - i <= kNomeGuardado &&
           ((bloco[j] >= 'a' && bloco[j] <= 'z') || (bloco[j] >= '0' && bloco[j] <= '9')))
        ++j;
    if (j >= bloco.size() || bloco[j] != '>') return i;
    const std::string_view nome = bloco.substr(i + 1, j - i - 1);
    if (!EhDesenhado(nome)) return i;
    Implicito(d);
    d.menor = d.xml.size();
    d.nome.clear();
    d.casado = 0;
    d.descartando = false;
    d.em_conteudo = false;
    d.atributos = 0;
    d.barra = false;
    d.hash_nome = kHashVazio;
    for (char c : nome)
        d.hash_nome = MisturaNome(d.hash_nome, c);
    RegistraNome(d, d.hash_nome);
    d.conteudo = true;
    d.podando = true;
    d.corte = d.menor;
    d.fecho.assign("</").append(nome).append(">");
    d.saltado = false;
    ++d.profundidade;
    d.lexico = Lexico::Texto;
    d.inicio_linha = false;
    return j + 1;
}

// Control bytes among them are dropped and not counted: the element is of a
// side outside the part.
size_t Passa(const std::array<bool, 256> &plano, std::string_view bloco, size_t i) {
    while (i < bloco.size() && plano[static_cast<unsigned char>(bloco[i])])
        ++i;
    return i;
}

void Entrega(Divisor &d, DestinoXml &destino) {
    // The name of an element of a side outside the part, cut by the block's
    // end, decides whether the element is dropped.
    const bool nome_fora = d.lexico == Lexico::Nome && d.profundidade == 1 && ForaDaParte(d);
    if (Indeciso(d) || nome_fora) {
        // Keep the undecided bytes for the next block.
        if (d.menor > 0) {
            destino.Xml(std::string_view(d.xml).substr(0, d.menor));
            d.xml.erase(0, d.menor);
            d.menor = 0;
        }
        d.corte = 0;  // what is dropped stands past the undecided bytes
        return;
    }
    if (!d.xml.empty()) destino.Xml(d.xml);
    d.xml.clear();
    d.menor = 0;
    d.corte = 0;
}

}  // namespace

namespace {

void DivideBloco(Divisor &d, std::string_view bloco, DestinoXml &destino, bool rapido) {
    if (!d.erro.empty()) return;
    const bool parte = EmParte(d);
    size_t i = 0;
    while (i < bloco.size()) {
        if (d.em_pcl) {
            if (parte) AvisosForaDaParte(ForaDaParte(d));
            const size_t n = InterpretaPcl(d.pcl, bloco.substr(i), d.feitos);
            i += n;
            if (!d.pcl.invasao.empty()) {
                // What came before reaches its document, however the stream
                // was cut into blocks.
                Falha(d, d.pcl.invasao);
                d.feitos.clear();
                Entrega(d, destino);
                return;
            }
            if (i < bloco.size()) {
                TerminaPcl(d.pcl, d.feitos);
                d.em_pcl = false;
                d.inicio_linha = false;
            }
            Enfileira(d);
            continue;
        }
        const char c = bloco[i];
        if (d.inicio_linha && c == kEsc) {
            d.em_pcl = true;
            continue;
        }
        d.inicio_linha = false;
        if (rapido && c == '<' && d.lexico == Lexico::Texto && d.profundidade == 1 && !d.podando &&
            ForaDaParte(d)) {
            const size_t j = AbreDescartado(d, bloco, i);
            if (j != i) {
                i = j;
                if (!d.erro.empty()) break;
                continue;
            }
        }
        if (d.podando && !d.saltado && d.lexico == Lexico::Texto && d.profundidade == 2) {
            const size_t j =
                rapido ? SaltaElementoDeUmaVez(d, bloco, i) : SaltaElemento(d, bloco, i);
            if (j != i) {
                i = j;
                if (!d.erro.empty()) break;
                continue;
            }
        }
        if (const auto *plano = Plano(d); plano && (*plano)[static_cast<unsigned char>(c)]) {
            const size_t j = Passa(*plano, bloco, i);
            // The name of a tag inside counts among the document's names.
            if (plano == &kPlanos.nome)
                for (char b : bloco.substr(i, j - i))
                    if (!EhControle(static_cast<unsigned char>(b)))
                        d.hash_nome = MisturaNome(d.hash_nome, b);
            i = j;
            continue;
        }
        ByteXml(d, c, destino);
        ++i;
        if (!d.erro.empty()) break;
    }
    Entrega(d, destino);
}

}  // namespace

void Divide(Divisor &d, std::string_view bloco, DestinoXml &destino) {
    DivideBloco(d, bloco, destino, false);
}

void DivideContando(Divisor &d, std::string_view bloco, DestinoXml &destino) {
    DivideBloco(d, bloco, destino, true);
}

void TerminaDivisor(Divisor &d, DestinoXml &destino) {
    if (!d.erro.empty()) return;
    if (EmParte(d)) AvisosForaDaParte(ForaDaParte(d));
    if (d.em_pcl) {
        TerminaPcl(d.pcl, d.feitos);
        Enfileira(d);
        d.em_pcl = false;
    }
    // What was kept back undecided (a "<?xml" that may be starting, the
    // name of an element of a side outside the part) is decided by nothing
    // more: it goes to the parser as the whole stream's does.
    if (Indeciso(d) || d.lexico == Lexico::Nome) d.lexico = Lexico::Texto;
    DevolveLinhas(d, d.xml.size());
    Entrega(d, destino);
}

long TomaDesenhos(Divisor &d, long lado, std::vector<Elemento> &saida) {
    long descartados = 0;
    while (!d.fila.empty() && d.fila.front().first <= lado) {
        if (d.fila.front().first == lado)
            saida.push_back(std::move(d.fila.front().second));
        else
            ++descartados;
        d.fila.pop_front();
    }
    return descartados;
}

bool FimDeRaizFechaLado(Divisor &d) {
    if (d.finais.empty()) return false;
    const bool lado = d.finais.front();
    d.finais.pop_front();
    return lado;
}
