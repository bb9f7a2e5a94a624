// The check mode: a format file looked over, and a spool's pages read as
// drawing reads them.
//
// Loader errors come from the loader itself (RegistraCarga), so the check
// can never disagree with a conversion about what fails. Everything else is
// a warning the conversion would not give: it would draw a wrong page or
// none, with status 0.

#include "interp/verifica.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <folimar/utf.h>

#include "base/leitor.h"
#include "interp/comandos.h"
#include "interp/int.h"
#include "interp/int_priv.h"
#include "output/codbar.h"
#include "output/imp.h"

namespace {

// ---- What each command's arguments are --------------------------------------

// One letter per argument after the command:
//   X  x of a text: a decimal number of inches, or a capital C (centred)
//   D  a decimal number of inches       I  a whole number
//   S  a section number (whole)         V  a variable name
//   A  an image file                    T  any text
//   P  a paper name                     O  an orientation
//   K  a barcode kind
//   C  capture specs, to the end        M  MD5V pairs of format and variable, to the end
// Names, lists and token counts are the command table's; this says only
// what each position holds, which no other reader of the table needs.
struct Argumentos {
    Comando comando;
    const char *tipos;
};

constexpr Argumentos kArgumentos[] = {
    {Comando::Texto, "XDTTT"},    {Comando::Linha, "DDDDI"},   {Comando::Retang, "DDDDII"},
    {Comando::RetangA, "DDDDTI"}, {Comando::Imagem, "DDDDAI"}, {Comando::Input, "XDTTS"},
    {Comando::CodBar, "DDIKS"},   {Comando::CodBar2, "DDIKV"}, {Comando::Ignora, "S"},
    {Comando::Captura, "SC"},     {Comando::Mostra, "XDTTV"},  {Comando::Duplex, ""},
    {Comando::Papel, "P"},        {Comando::Orientacao, "O"},  {Comando::Alimentacao, "I"},
    {Comando::Rotacao, "I"},      {Comando::Rotacao2, "I"},    {Comando::SaltaPagina, ""},
    {Comando::Origem, "II"},      {Comando::Md5, "DDTTS"},     {Comando::Md5V, "DDTTM"},
    {Comando::Marca, "I"},        {Comando::Dados, "T"},       {Comando::Verso, "T"},
};

}  // namespace

const char *TiposDosArgumentos(std::string_view comando) {
    const DefComando *c = AchaComando(comando);
    if (c == nullptr) return nullptr;
    for (const Argumentos &a : kArgumentos)
        if (a.comando == c->comando) return a.tipos;
    return nullptr;
}

namespace {

const char *TiposDe(std::string_view comando) {
    return TiposDosArgumentos(comando);
}

// Objects that put something on the page, for the summary.
bool Desenha(std::string_view nome) {
    const DefComando *d = AchaComando(nome);
    if (d == nullptr) return false;
    switch (d->comando) {
        case Comando::Texto:
        case Comando::Linha:
        case Comando::Retang:
        case Comando::RetangA:
        case Comando::Imagem:
        case Comando::Input:
        case Comando::Mostra:
        case Comando::CodBar:
        case Comando::CodBar2:
        case Comando::Md5:
        case Comando::Md5V:
            return true;
        default:
            return false;
    }
}

// ---- The format file as its author sees it ----------------------------------

// A line that holds a token, in the loader's count (index + 1).
struct Linha {
    int fisica = 0;
    std::vector<Token> tokens;
};

std::string arquivo_formato;
std::vector<Linha> linhas;
std::vector<Achado> *saida = nullptr;
// The format file's own bytes are read once, through the buffered reader, as
// the loader reads them (a failed read told apart from the end of the file),
// and every load of the check is handed them.
Leitor leitor_formato;
std::string bytes_formato;

void Acha(int fisica, int coluna, bool erro, std::string texto) {
    saida->push_back({arquivo_formato, fisica, coluna, erro, std::move(texto)});
}
void Aviso(const Linha &l, int token, std::string texto) {
    int coluna = token < static_cast<int>(l.tokens.size()) ? l.tokens[token].coluna : 1;
    Acha(l.fisica, coluna, false, std::move(texto));
}

}  // namespace

void SeparaComPosicoes(std::string_view texto, int coluna_base, std::vector<Token> &tokens) {
    tokens.clear();
    SeparaTokens(texto, [&](size_t inicio, size_t fim, bool citado) {
        Token t;
        // A quoted token's column is its quote's.
        t.coluna = coluna_base + static_cast<int>(inicio - (citado ? 1 : 0)) + 1;
        t.citado = citado;
        t.texto.assign(texto.substr(inicio, fim - inicio));
        t.fim = texto[fim];
        tokens.push_back(std::move(t));
    });
}

namespace {

// The text of the format file as the loader reads it: with --utf8 decoded,
// then in pieces of a line or 511 bytes, the last one ended by the end.
void LeLinhas(const std::string &texto) {
    linhas.clear();
    int fisica = 1;
    int coluna_base = 0;
    size_t i = 0;
    while (i < texto.size()) {
        size_t fim = texto.find('\n', i);
        size_t n = fim == std::string::npos ? texto.size() - i : fim - i + 1;
        if (n > static_cast<size_t>(kLinhaFormato)) n = kLinhaFormato;
        std::string pedaco = texto.substr(i, n);
        i += n;
        // The line ends where its line feed is, but the loader goes by the C
        // string, up to a NUL byte, which may leave it without its line end.
        const bool fim_de_linha = pedaco.back() == '\n';
        pedaco.resize(std::strlen(pedaco.c_str()));
        if (!pedaco.empty() && pedaco.back() != '\n' && i >= texto.size()) pedaco += '\n';
        Linha l;
        l.fisica = fisica;
        SeparaComPosicoes(pedaco, coluna_base, l.tokens);
        if (!l.tokens.empty()) linhas.push_back(std::move(l));
        if (fim_de_linha) {
            ++fisica;
            coluna_base = 0;
        } else {
            coluna_base += static_cast<int>(n);
        }
    }
}

// ---- Numbers -----------------------------------------------------------------

bool Digitos(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool Inteiro(std::string_view s) {
    if (s.starts_with('+') || s.starts_with('-')) s.remove_prefix(1);
    return Digitos(s);
}

bool Decimal(std::string_view s) {
    if (s.starts_with('+') || s.starts_with('-')) s.remove_prefix(1);
    size_t ponto = s.find('.');
    if (ponto == std::string_view::npos) return Digitos(s);
    std::string_view antes = s.substr(0, ponto), depois = s.substr(ponto + 1);
    return (antes.empty() || Digitos(antes)) && (depois.empty() || Digitos(depois)) &&
           !(antes.empty() && depois.empty());
}

std::string DuasCasas(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    return buf;
}

void VerificaNumero(const Linha &l, int i, char tipo) {
    const std::string &t = l.tokens[i].texto;
    const std::string &cmd = l.tokens[0].texto;
    if (tipo == 'X' && t.starts_with('C')) return;  // centred
    const bool decimal = tipo == 'X' || tipo == 'D';
    if (decimal ? Decimal(t) : Inteiro(t)) return;
    const std::string lido =
        decimal ? DuasCasas(LeDecimal(t.c_str())) : std::to_string(LeInteiro(t.c_str()));
    if (t.empty()) {
        Aviso(l, i, cmd + ": numero vazio; a conversao le " + lido);
    } else if (decimal && t.find(',') != std::string::npos) {
        std::string ponto = t;
        std::replace(ponto.begin(), ponto.end(), ',', '.');
        Aviso(l, i,
              cmd + ": numero com virgula [" + t + "]; a conversao le " + lido + ", use ponto [" +
                  ponto + "]");
    } else if (!decimal && Decimal(t)) {
        Aviso(l, i, cmd + ": [" + t + "] deve ser um numero inteiro; a conversao le " + lido);
    } else if (tipo == 'X' && t.starts_with('c')) {
        Aviso(l, i,
              cmd + ": [" + t + "] nao e um numero (centralizar e C maiusculo); a conversao le " +
                  lido);
    } else {
        Aviso(l, i, cmd + ": [" + t + "] nao e um numero; a conversao le " + lido);
    }
}

// ---- Variables ---------------------------------------------------------------

struct Uso {
    std::string nome;
    int linha;  // index into `linhas`
    int token;
};
std::vector<Uso> capturas;
std::vector<Uso> usos;

// A lookup takes the first variable whose name begins with the name asked for
// (20 characters at most, blanks padding the name).
bool Atende(std::string_view capturada, std::string_view pedida) {
    std::string campo(capturada.substr(0, kNomeVar));
    campo.resize(kNomeVar, ' ');
    return campo.starts_with(pedida.substr(0, kNomeVar));
}

void VerificaVariaveis() {
    for (const Uso &u : usos) {
        bool achou = std::any_of(capturas.begin(), capturas.end(),
                                 [&](const Uso &c) { return Atende(c.nome, u.nome); });
        if (!achou)
            Aviso(linhas[u.linha], u.token,
                  linhas[u.linha].tokens[0].texto + ": a variavel [" + u.nome +
                      "] nao e capturada por nenhum CAPTURA; sai vazia");
    }
    std::set<std::string> avisadas;
    for (const Uso &c : capturas) {
        bool usada = std::any_of(usos.begin(), usos.end(),
                                 [&](const Uso &u) { return Atende(c.nome, u.nome); });
        if (!usada && avisadas.insert(c.nome).second)
            Aviso(linhas[c.linha], c.token,
                  "CAPTURA: a variavel [" + c.nome + "] nao e usada (MOSTRA, CODBAR2, MD5V)");
    }
}

// ---- Paper -------------------------------------------------------------------

std::string papel_nome = "CARTA";
std::string orientacao_nome = "RETRATO";

void VerificaPosicao(const Linha &l, int token, float valor, bool horizontal) {
    const bool a4 = papel_nome == "A4";
    float largura = a4 ? 8.27f : 8.5f, altura = a4 ? 11.69f : 11.0f;
    if (orientacao_nome == "PAISAGEM") std::swap(largura, altura);
    const float limite = horizontal ? largura : altura;
    if (valor >= 0 && valor <= limite) return;
    Aviso(l, token,
          l.tokens[0].texto + " fora do papel: " + (horizontal ? "x" : "y") + " chega a " +
              DuasCasas(valor) + ", o papel " + papel_nome + " " + orientacao_nome + " tem " +
              DuasCasas(largura) + " x " + DuasCasas(altura) + " pol");
}

float Valor(const Linha &l, int i) {
    return LeDecimal(l.tokens[i].texto.c_str());
}

void VerificaPapel(const Linha &l) {
    const std::string &c = l.tokens[0].texto;
    const int n = static_cast<int>(l.tokens.size());
    auto x = [&](int i) { VerificaPosicao(l, i, Valor(l, i), true); };
    auto y = [&](int i) { VerificaPosicao(l, i, Valor(l, i), false); };
    if (c == "TEXTO" || c == "INPUT" || c == "MOSTRA") {
        if (n < 6) return;
        if (!l.tokens[1].texto.starts_with('C')) x(1);
        y(2);
    } else if (c == "LINHA") {
        if (n < 5) return;
        x(1), y(2), x(3), y(4);
    } else if (c == "RETANG" || c == "RETANGA" || c == "IMAGEM") {
        if (n < 6) return;
        x(1), y(2);
        VerificaPosicao(l, 3, Valor(l, 1) + Valor(l, 3), true);
        VerificaPosicao(l, 4, Valor(l, 2) + Valor(l, 4), false);
    } else if (c == "CODBAR" || c == "CODBAR2" || c == "MD5" || c == "MD5V") {
        if (n < 6) return;
        x(1), y(2);
    }
}

// ---- Images and barcodes -----------------------------------------------------

// A one-bit BMP, or a PNG, which the renderer draws too.
std::string ProblemaDaImagem(const std::string &caminho) {
    std::FILE *f = std::fopen(caminho.c_str(), "rb");
    if (f == nullptr) return "nao existe ou nao pode ser lido";
    unsigned char cab[32] = {};
    size_t n = std::fread(cab, 1, sizeof cab, f);
    const bool falhou = std::ferror(f) != 0;
    std::fclose(f);
    if (falhou) return "nao existe ou nao pode ser lido";
    if (n >= 8 && std::memcmp(cab, "\x89PNG\r\n\x1a\n", 8) == 0) return "";
    if (n < 30 || cab[0] != 'B' || cab[1] != 'M') return "nao e um BMP";
    int bits = cab[28] | (cab[29] << 8);
    if (bits != 1)
        return "e um BMP de " + std::to_string(bits) + " bits por ponto, nao monocromatico";
    return "";
}

std::string Maiusculas(std::string_view s) {
    std::string r(s);
    for (char &c : r)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

bool Codifica(Simbologia s, const std::string &conteudo) {
    unsigned char padrao[kPadraoCodBar];
    return s == Simbologia::Nenhuma || PadraoDe(s, conteudo.c_str(), padrao) >= 0;
}

const char *NomeSimbologia(Simbologia s) {
    switch (s) {
        case Simbologia::I25:
            return "I25 (numero par de algarismos)";
        case Simbologia::Code128C:
            return "Code 128 C (numero par de algarismos)";
        default:
            return "Code 39 (maiusculas, algarismos e *)";
    }
}

// ---- Marks -------------------------------------------------------------------

struct Bloco {
    int linha;  // index into `linhas` of its MARCA line
    int marca;
    size_t aviso = SIZE_MAX;  // its warning of a mark below 1, an index into the findings
};
std::vector<Bloco> blocos;
int antes_da_marca = -1;  // first object line before the first MARCA, or -1

// ---- The lines, one by one ---------------------------------------------------

void VerificaArgumentos(int indice) {
    const Linha &l = linhas[indice];
    const std::string &cmd = l.tokens[0].texto;
    const char *tipos = TiposDe(cmd);
    if (tipos == nullptr) return;
    const int n = static_cast<int>(l.tokens.size());
    for (int i = 1; i < n; ++i) {
        const int k = i - 1;
        const char tipo = k < static_cast<int>(std::strlen(tipos))
                              ? tipos[k]
                              : (std::strchr(tipos, 'C') != nullptr   ? 'C'
                                 : std::strchr(tipos, 'M') != nullptr ? 'M'
                                                                      : 0);
        const std::string &t = l.tokens[i].texto;
        switch (tipo) {
            case 'X':
            case 'D':
            case 'I':
                VerificaNumero(l, i, tipo);
                break;
            case 'S':
                VerificaNumero(l, i, 'I');
                if (LeInteiro(t.c_str()) > kSecoes)
                    Aviso(l, i, cmd + ": secao " + t + " nao existe (1 a 32); o campo sai vazio");
                break;
            case 'V':
                usos.push_back({t, indice, i});
                break;
            case 'A':
                if (std::string p = ProblemaDaImagem(t); !p.empty())
                    Aviso(l, i, "IMAGEM: o arquivo [" + t + "] " + p);
                break;
            case 'P':
                if (t != "CARTA" && t != "A4")
                    Aviso(l, i, "PAPEL [" + t + "] nao muda o papel (CARTA ou A4)");
                break;
            case 'O':
                if (t != "RETRATO" && t != "PAISAGEM")
                    Aviso(l, i,
                          "ORIENTACAO [" + t + "] nao muda a orientacao (RETRATO ou PAISAGEM)");
                break;
            case 'K':
                if (SimbologiaDe(t) == Simbologia::Nenhuma)
                    Aviso(l, i,
                          cmd + ": tipo de codigo de barras [" + t +
                              "] desconhecido (I25, C128, 128C, C39, 39)");
                break;
            case 'C': {
                std::string_view nome;
                int inicio, tamanho;
                SeparaCaptura(t, nome, inicio, tamanho);
                size_t c1 = t.find(':');
                size_t c2 = c1 == std::string::npos ? c1 : t.find(':', c1 + 1);
                if (c2 == std::string::npos) {
                    Aviso(l, i, "CAPTURA: [" + t + "] nao tem a forma nome:inicio:tamanho");
                } else if (!Inteiro(t.substr(c1 + 1, c2 - c1 - 1)) || !Inteiro(t.substr(c2 + 1)) ||
                           inicio < 1 || tamanho < 1) {
                    Aviso(l, i,
                          "CAPTURA: [" + t + "] pede inicio e tamanho inteiros de 1 em diante");
                } else if (t.find(':') > static_cast<size_t>(kNomeVar)) {
                    Aviso(l, i,
                          "CAPTURA: o nome de [" + t + "] passa de 20 caracteres; vale [" +
                              std::string(nome) + "]");
                }
                capturas.push_back({std::string(nome), indice, i});
                break;
            }
            case 'M':
                // Pairs from the fifth token: format, variable. A dash format
                // does not look its variable up.
                if ((i - 5) % 2 == 1 && i >= 6 && !l.tokens[i - 1].texto.starts_with('-') &&
                    i <= 16)
                    usos.push_back({t, indice, i});
                break;
            default:
                break;
        }
    }
}

void VerificaCitacoes(const Linha &l) {
    for (size_t i = 0; i < l.tokens.size(); ++i) {
        const Token &t = l.tokens[i];
        if (!t.citado || t.fim == '"') continue;
        Aviso(l, static_cast<int>(i),
              t.fim == '\t' ? "aspas terminadas por uma tabulacao, nao por aspas"
                            : "aspas sem fechamento: o texto vai ate o fim da linha");
    }
}

// The paper and orientation of the document: settings act on the whole of
// it, so the last well-formed line of each counts, wherever the objects stand.
void AchaPapel() {
    for (const Linha &l : linhas) {
        const DefComando *c = AchaComando(l.tokens[0].texto);
        if (c == nullptr || !ContagemValida(*c, static_cast<int>(l.tokens.size()))) continue;
        const std::string &t = l.tokens[1].texto;
        if (c->comando == Comando::Papel && (t == "CARTA" || t == "A4")) papel_nome = t;
        if (c->comando == Comando::Orientacao && (t == "RETRATO" || t == "PAISAGEM"))
            orientacao_nome = t;
    }
}

void VerificaLinhas() {
    AchaPapel();
    bool tem_marca = false;
    for (const Linha &l : linhas)
        if (l.tokens[0].texto == "MARCA") tem_marca = true;
    bool antes = true;
    for (size_t i = 0; i < linhas.size(); ++i) {
        const Linha &l = linhas[i];
        const std::string &cmd = l.tokens[0].texto;
        if (cmd.starts_with('#')) continue;
        VerificaCitacoes(l);
        if (TiposDe(cmd) == nullptr) continue;  // the loader's error says it
        VerificaArgumentos(static_cast<int>(i));
        VerificaPapel(l);
        if (cmd == "MARCA") {
            antes = false;
            blocos.push_back({static_cast<int>(i),
                              l.tokens.size() > 1 ? LeInteiro(l.tokens[1].texto.c_str()) : 0});
        } else if (antes && tem_marca && antes_da_marca < 0 && cmd != "DADOS" && cmd != "VERSO") {
            antes_da_marca = static_cast<int>(i);
        }
    }
    if (antes_da_marca >= 0)
        Aviso(linhas[antes_da_marca], 0,
              "linhas antes da primeira MARCA: um job com faixa de marcas (registro APA) nao as "
              "usa, pois a marca ainda e 0 no primeiro job e a ultima do arquivo nos seguintes");
    bool positiva =
        std::any_of(blocos.begin(), blocos.end(), [](const Bloco &b) { return b.marca > 0; });
    for (Bloco &b : blocos)
        if (b.marca <= 0 && positiva) {
            b.aviso = saida->size();
            Aviso(linhas[b.linha], 1,
                  "MARCA " + std::to_string(b.marca) +
                      ": nenhum job com faixa de marcas usa este bloco (as faixas comecam em 1)");
        }
}

// ---- Loader errors -----------------------------------------------------------

std::string TokensPedidos(const std::string &cmd) {
    const DefComando *c = AchaComando(cmd);
    if (c == nullptr) return "?";
    if (c->maximo == kSemLimite) return "ao menos " + std::to_string(c->minimo);
    if (c->maximo == c->minimo) return std::to_string(c->minimo);
    return std::to_string(c->minimo) + " ou " + std::to_string(c->maximo);
}

// Loader errors found: where in the findings, and the loader's line.
std::vector<std::pair<size_t, int>> erros_de_carga;

void ReportaErro(const RegistroDeCarga::Erro &e) {
    erros_de_carga.emplace_back(saida->size(), e.linha);
    const size_t indice = static_cast<size_t>(e.linha - 1);
    std::string texto = e.msg;
    // The converter's message counts only the lines that hold a token; the
    // place of the finding is the physical one, so its count is given aside.
    const std::string sufixo = " - linha " + std::to_string(e.linha);
    if (texto.ends_with(sufixo)) texto.resize(texto.size() - sufixo.size());
    if (indice >= linhas.size()) {
        Acha(0, 0, true, texto);
        return;
    }
    const Linha &l = linhas[indice];
    const std::string &cmd = l.tokens[0].texto;
    int coluna = l.tokens[0].coluna;
    if (texto.starts_with("Comando desconhecido")) {
        std::string_view sem_marca = cmd;
        if (sem_marca.starts_with("\xEF\xBB\xBF")) sem_marca.remove_prefix(3);
        if (std::string perto = ComandoMaisProximo(sem_marca); !perto.empty())
            texto += "; quis dizer " + perto + "?";
    } else if (texto.starts_with("Numero de argumentos")) {
        texto += ": " + cmd + " com " + std::to_string(l.tokens.size()) +
                 (l.tokens.size() == 1 ? " token" : " tokens") + ", pede " + TokensPedidos(cmd) +
                 " (o comando incluido)";
    }
    texto += " (na conversao: linha " + std::to_string(e.linha) + ")";
    Acha(l.fisica, coluna, true, texto);
}

// ---- The walk over the pages -------------------------------------------------

// A kind of finding on the pages, gathered per object over every page.
enum class Tipo {
    SecaoFalta,      // the header is not on the page: the search empties the page
    ConsomePonto,    // a section ends at a data line that begins with "."
    FimDaPagina,     // a read met the page end, and reads of sections found before came out empty
    CapturaCurta,    // a capture spec that starts beyond the line's end
    CodigoInvalido,  // a barcode the kind cannot encode
};

struct Nota {
    long paginas = 0;
    int job = 0;
    long pagina = 0;
    std::string detalhe;
    long vazias = 0;  // reads left empty after this object ended the page
};

// Key: the object's line (loader count), the kind, and a detail (section,
// spec) that tells two findings of one object apart.
std::map<std::tuple<int, Tipo, std::string>, Nota> notas;
std::set<std::tuple<int, Tipo, std::string>> nesta_pagina;
std::map<int, std::vector<int>> filtradas_por_job;  // loader count -> jobs that dropped it
int jobs_vistos = 0;
std::vector<std::pair<int, int>> faixas;  // of the jobs seen
// A job whose mark range leaves out every object of the format file gets an
// empty document: how many did, and the first.
size_t objetos_do_formato = 0;  // objects of the load without a mark range
int jobs_vazios = 0;
int primeiro_vazio = 0;

int job_atual = 0;
long pagina_atual = 0;
int descritor_pagina = -1;  // the page file of the job being read

void Anota(int linha, Tipo tipo, const std::string &chave, const std::string &detalhe) {
    auto k = std::make_tuple(linha, tipo, chave);
    if (!nesta_pagina.insert(k).second) return;
    Nota &n = notas[k];
    if (n.paginas++ == 0) {
        n.job = job_atual;
        n.pagina = pagina_atual;
        n.detalhe = detalhe;
    }
}

// The line that begins at `inicio` in the page file, as the reader delivers
// it (carriage returns dropped, 255 characters at most).
std::string LinhaEm(long inicio) {
    char buf[1024];
    ssize_t n = ::pread(descritor_pagina, buf, sizeof buf, inicio);
    if (n <= 0) return "";
    std::string_view v(buf, static_cast<size_t>(n));
    if (size_t p = v.find('\n'); p != std::string_view::npos) v = v.substr(0, p);
    std::string r;
    for (char c : v)
        if (c != '\r') r += c;
    if (r.size() > static_cast<size_t>(kLinhaDados)) r.resize(kLinhaDados);
    return r;
}

using Chave = std::tuple<int, Tipo, std::string>;

struct LeitorDaPagina {
    int encerrou = 0;  // the object whose read met the page end
    Chave chave;       // and its finding
};
LeitorDaPagina leitor;

// One read of a section as LeDados makes it, with what it did to the page:
// whether it ran into the page end, ended at a data line that begins with a
// full stop (a line the reader leaves unread, as it leaves the next header),
// or found its section missing.
void Le(int objeto, int secao, std::string &campo) {
    const bool fim0 = fimpag || fimarq;
    const bool numerada = secao >= 1 && secao <= kSecoes;
    const long s0 = numerada ? secoes[secao - 1] : 0;
    LeDados(secao, campo);
    if (secao > kSecoes) return;  // said once, for the format
    if (fim0) {
        // Once a read has met the page end, every read of the page is empty,
        // also that of a section found before with lines left.
        // A search that found no header emptied the rest of the page; a read
        // that ran on to the page end matters for sections found before.
        const bool busca = std::get<1>(leitor.chave) != Tipo::FimDaPagina;
        if (leitor.encerrou != 0 && (busca || (numerada && s0 > 0))) {
            const auto &[linha, tipo, chave] = leitor.chave;
            Anota(linha, tipo, chave, chave);
            ++notas[leitor.chave].vazias;
        }
        return;
    }
    const bool fim1 = fimpag || fimarq;
    const long s1 = numerada ? secoes[secao - 1] : 0;
    const std::string s = std::to_string(secao);
    if (numerada && s0 != -1 && s1 == -1) {
        std::string l = LinhaEm(PosicaoDados());
        int m = 0;
        if (std::sscanf(l.c_str(), ".secao %d", &m) != 1)
            Anota(objeto, Tipo::ConsomePonto, s, s + "\x01" + l);
        return;
    }
    if (!fim1) return;
    leitor.encerrou = objeto;
    leitor.chave = std::make_tuple(objeto, Tipo::FimDaPagina, s);
    if (numerada && s0 == 0) {
        leitor.chave = std::make_tuple(objeto, Tipo::SecaoFalta, s);
        Anota(objeto, Tipo::SecaoFalta, s, s);
    }
}

std::vector<std::string> tokens;

void Tokens(const char *texto) {
    tokens.clear();
    EsvaziaArgs();
    SeparaArgs(texto);
    for (Lista *a = args; a != nullptr; a = a->next)
        tokens.emplace_back(a->text);
    EsvaziaArgs();
}

void CortaNoBranco(std::string &s) {
    if (size_t p = s.find(' '); p != std::string::npos) s.resize(p);
}

void VerificaCodigo(int objeto, const std::string &tipo, std::string conteudo) {
    CortaNoBranco(conteudo);
    const Simbologia simbologia = SimbologiaDe(tipo);
    if (conteudo.empty() || simbologia == Simbologia::Nenhuma || Codifica(simbologia, conteudo))
        return;
    Anota(objeto, Tipo::CodigoInvalido, "",
          std::string(NomeSimbologia(simbologia)) + "\x01" + conteudo);
}

// One side's list, as Interpreta reads it; counts what it draws.
void Percorre(Lista *lista, const std::vector<int> &linhas_da_lista, Resumo &resumo) {
    std::string campo;
    size_t k = 0;
    for (Lista *no = lista; no != nullptr; no = no->next, ++k) {
        const int objeto = k < linhas_da_lista.size() ? linhas_da_lista[k] : 0;
        Tokens(no->text);
        if (tokens.empty() || objeto == 0) continue;
        const std::string &c = tokens[0];
        const int n = static_cast<int>(tokens.size());
        auto inteiro = [&](int i) { return LeInteiro(tokens[i].c_str()); };
        bool desenhou = Desenha(c);
        if ((c == "INPUT" || c == "CODBAR" || c == "MD5") && n >= 6) {
            Le(objeto, inteiro(5), campo);
            if (c == "CODBAR") VerificaCodigo(objeto, tokens[4], campo);
            if (c != "MD5") desenhou = !campo.empty() && (c != "CODBAR" || campo[0] != ' ');
        } else if (c == "IGNORA" && n >= 2) {
            Le(objeto, inteiro(1), campo);
        } else if (c == "CAPTURA" && n >= 2) {
            Le(objeto, inteiro(1), campo);
            for (int i = 2; i < n; ++i) {
                std::string_view nome;
                int inicio, tamanho;
                SeparaCaptura(tokens[i], nome, inicio, tamanho);
                IncluiVar(campo, nome, inicio, tamanho);
                // A spec that runs over the end takes what there is, as one
                // that captures "up to" a length means to; one that starts
                // after the end captures nothing.
                if (!campo.empty() && inicio >= 1 && tamanho >= 1 &&
                    static_cast<size_t>(inicio) > campo.size())
                    Anota(objeto, Tipo::CapturaCurta, tokens[i],
                          tokens[i] + "\x01" + std::to_string(campo.size()));
            }
        } else if ((c == "MOSTRA" || c == "CODBAR2") && n >= 6) {
            LeVar(tokens[5], campo);
            if (c == "CODBAR2") VerificaCodigo(objeto, tokens[4], campo);
            desenhou = !campo.empty() && (c != "CODBAR2" || campo[0] != ' ');
        } else if (c == "TEXTO" && n >= 6) {
            desenhou = !tokens[5].empty();
        }
        if (desenhou) ++resumo.objetos;
    }
}

}  // namespace

std::string ComandoMaisProximo(std::string_view token) {
    const std::string t = Maiusculas(token);
    std::string melhor;
    size_t melhor_d = std::string::npos;
    for (const DefComando &a : Comandos()) {
        const std::string_view c = a.nome;
        // Edit distance with a swap of two neighbours as one step.
        std::vector<std::vector<size_t>> d(t.size() + 1, std::vector<size_t>(c.size() + 1));
        for (size_t i = 0; i <= t.size(); ++i)
            d[i][0] = i;
        for (size_t j = 0; j <= c.size(); ++j)
            d[0][j] = j;
        for (size_t i = 1; i <= t.size(); ++i) {
            for (size_t j = 1; j <= c.size(); ++j) {
                const size_t custo = t[i - 1] == c[j - 1] ? 0 : 1;
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + custo});
                if (i > 1 && j > 1 && t[i - 1] == c[j - 2] && t[i - 2] == c[j - 1])
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
        if (d[t.size()][c.size()] < melhor_d) {
            melhor_d = d[t.size()][c.size()];
            melhor = a.nome;
        }
    }
    if (melhor_d <= 2 || 3 * melhor_d <= t.size()) return melhor;
    return "";
}

int VerificaFormato(const char *formato, bool utf8, std::vector<Achado> &achados,
                    std::string &msg) {
    saida = &achados;
    arquivo_formato = formato;
    capturas.clear();
    usos.clear();
    blocos.clear();
    antes_da_marca = -1;
    papel_nome = "CARTA";
    orientacao_nome = "RETRATO";
    notas.clear();
    filtradas_por_job.clear();
    faixas.clear();
    jobs_vistos = 0;
    objetos_do_formato = 0;
    jobs_vazios = 0;

    const int fd = ::open(formato, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int erro = fd < 0 ? errno : EISDIR;
        if (fd >= 0) ::close(fd);
        msg = std::string("Erro na abertura do arquivo [") + formato + "] #" + std::to_string(erro);
        return -1;
    }
    std::string &bruto = bytes_formato;
    bruto.clear();
    AbreLeitor(leitor_formato, fd, true);
    const Leitura lida = LeRestoLeitor(leitor_formato, bruto, kMaximoFormato);
    FechaLeitor(leitor_formato);
    if (lida == Leitura::Erro) {
        msg = std::string("Erro na leitura do arquivo [") + formato + "]";
        return -1;
    }
    if (lida == Leitura::Dados) {
        msg = std::string("Arquivo de formato grande demais [") + formato + "]";
        return -1;
    }

    VerificaCodificacao(formato, bruto, utf8, achados, true);
    utf2iso_conta conta{};
    const std::string texto = utf8 ? DecodificaUtf8(bruto, conta) : bruto;
    if (!utf8 && bruto.starts_with("\xEF\xBB\xBF"))
        Acha(1, 1, false,
             "marca de ordem de bytes (BOM) no inicio: a conversao a le como parte do primeiro "
             "comando; salve o arquivo sem ela ou use --utf8");
    LeLinhas(texto);

    // The loader, over every line: no mark range, the mark of a first load.
    const int marca_antes = marca, ini = marcaini, fim = marcafim;
    marca = marcaini = marcafim = 0;
    RegistroDeCarga registro;
    registro.bytes = &bytes_formato;
    RegistraCarga(&registro);
    // A page file is given, as a conversion gives one, so DADOS lines are
    // passed over as there.
    // With a record the load fails only when a file cannot be opened or read.
    const int carga = InicializaInterp(formato, "/dev/null", msg);
    RegistraCarga(nullptr);
    FinalizaInterp();
    marca = marca_antes, marcaini = ini, marcafim = fim;
    if (carga != 0) return -1;
    msg.clear();
    for (const std::vector<int> &lista : registro.linhas)
        objetos_do_formato += lista.size();
    erros_de_carga.clear();
    for (const RegistroDeCarga::Erro &e : registro.erros)
        ReportaErro(e);

    VerificaLinhas();
    VerificaVariaveis();
    return 0;
}

int VerificaJob(const char *formato, const char *pagina, int descritor, int job, Resumo &resumo,
                std::string &msg) {
    ++resumo.jobs;
    ++jobs_vistos;
    faixas.emplace_back(marcaini, marcafim);
    job_atual = job;
    descritor_pagina = descritor;
    RegistroDeCarga registro;
    registro.bytes = &bytes_formato;
    RegistraCarga(&registro);
    const int r = InicializaInterp(formato, pagina, msg, descritor);
    RegistraCarga(nullptr);
    // Lines with errors are left out and the pages read all the same, so
    // that one check tells everything; the errors are said already. The load
    // fails only when the format file or the page file cannot be read.
    if (r != 0) {
        FinalizaInterp();
        return -1;
    }
    // The loader leaves its last error in `msg` even when it went on; the
    // record holds them all, and the caller takes a message for a failure.
    msg.clear();
    for (int l : registro.filtradas)
        filtradas_por_job[l].push_back(job);
    if (objetos_do_formato > 0 &&
        std::all_of(std::begin(registro.linhas), std::end(registro.linhas),
                    [](const std::vector<int> &lista) { return lista.empty(); }) &&
        jobs_vazios++ == 0)
        primeiro_vazio = job;
    const bool verso = TemObjsfv() || TemObjsvv();
    pagina_atual = 0;
    for (int p = PrimeiraPagina(); p == 0; p = ProximaPagina()) {
        ++pagina_atual;
        ++resumo.paginas;
        resumo.lados += verso ? 2 : 1;
        nesta_pagina.clear();
        leitor = LeitorDaPagina{};
        Percorre(objs_frente.fixos, registro.linhas[0], resumo);
        Percorre(objs_frente.variaveis, registro.linhas[2], resumo);
        Percorre(objs_verso.fixos, registro.linhas[1], resumo);
        Percorre(objs_verso.variaveis, registro.linhas[3], resumo);
    }
    // A failed read ends the pages as the end of the file would.
    const bool falhou = ErroNaLeituraDosDados() != 0;
    FinalizaInterp();
    if (falhou) {
        msg = std::string("Erro na leitura do arquivo [") + pagina + "]\n";
        return -1;
    }
    return 0;
}

namespace {

std::string Onde(const Nota &n) {
    std::string s = n.paginas == 1 ? "em 1 pagina" : "em " + std::to_string(n.paginas) + " paginas";
    return s + " (a primeira: job " + std::to_string(n.job) + ", pagina " +
           std::to_string(n.pagina) + ")";
}

std::pair<std::string, std::string> Partes(const std::string &detalhe) {
    size_t p = detalhe.find('\x01');
    if (p == std::string::npos) return {detalhe, ""};
    return {detalhe.substr(0, p), detalhe.substr(p + 1)};
}

void ReportaNota(int linha, Tipo tipo, const Nota &n) {
    const Linha &l = linhas[static_cast<size_t>(linha - 1)];
    const std::string &cmd = l.tokens[0].texto;
    auto [a, b] = Partes(n.detalhe);
    const std::string vazias =
        n.vazias == 0   ? ""
        : n.vazias == 1 ? "; 1 leitura seguinte fica vazia"
                        : "; " + std::to_string(n.vazias) + " leituras seguintes ficam vazias";
    std::string t;
    int token = 0;
    switch (tipo) {
        case Tipo::SecaoFalta:
            t = cmd + " le a secao " + a + ", que falta " + Onde(n) +
                ": a busca vai ate o fim da pagina" + vazias;
            break;
        case Tipo::ConsomePonto:
            t = cmd + " le a secao " + a + " ate a linha [" + b +
                "], que comeca com ponto e por isso encerra a secao, " + Onde(n);
            break;
        case Tipo::FimDaPagina:
            t = cmd + " le alem do fim da pagina " + Onde(n) + vazias;
            break;
        case Tipo::CapturaCurta:
            t = "CAPTURA " + a + " comeca depois do fim da linha capturada (" + b +
                (b == "1" ? " caractere) " : " caracteres) ") + Onde(n) + "; a variavel sai vazia";
            for (size_t i = 2; i < l.tokens.size(); ++i)
                if (l.tokens[i].texto == a) token = static_cast<int>(i);
            break;
        case Tipo::CodigoInvalido:
            t = cmd + ": [" + b + "] nao se codifica em " + a + " " + Onde(n);
            break;
    }
    Aviso(l, token, t);
}

}  // namespace

void ConcluiVerificacao(bool com_spool, std::vector<Achado> &achados) {
    saida = &achados;
    for (const auto &[k, n] : notas)
        ReportaNota(std::get<0>(k), std::get<1>(k), n);
    if (com_spool && jobs_vazios > 0) {
        const auto [ini, fim] = faixas[static_cast<size_t>(primeiro_vazio - 1)];
        achados.push_back(
            {arquivo_formato, 0, 0, false,
             "nenhum objeto do formato entra em " +
                 (jobs_vazios == 1 ? std::string("1 job") : std::to_string(jobs_vazios) + " jobs") +
                 " do spool (o primeiro: job " + std::to_string(primeiro_vazio) + ", faixa " +
                 std::to_string(ini) + "-" + std::to_string(fim) +
                 "): a faixa de marcas deixa todas as linhas de fora e as paginas saem em branco" +
                 (blocos.empty() ? "; sem MARCA no arquivo, a marca e 0, fora da faixa" : "")});
    }
    if (com_spool && jobs_vistos > 0) {
        // A conversion of this spool never loads a line that every job's mark
        // range drops, so an error there does not stop it.
        for (auto [indice, linha] : erros_de_carga) {
            auto f = filtradas_por_job.find(linha);
            if (f == filtradas_por_job.end() || static_cast<int>(f->second.size()) < jobs_vistos)
                continue;
            achados[indice].erro = false;
            achados[indice].texto += "; nenhum job deste spool usa a linha";
        }
        for (const Bloco &b : blocos) {
            auto f = filtradas_por_job.find(b.linha + 1);
            if (f == filtradas_por_job.end() || static_cast<int>(f->second.size()) < jobs_vistos)
                continue;
            std::string lista;
            for (size_t j = 0; j < faixas.size(); ++j)
                if (std::find(faixas.begin(), faixas.begin() + j, faixas[j]) == faixas.begin() + j)
                    lista += (lista.empty() ? "" : ", ") + std::to_string(faixas[j].first) + "-" +
                             std::to_string(faixas[j].second);
            const std::string texto = "o bloco MARCA " + std::to_string(b.marca) +
                                      " nao e usado por nenhum job do spool (faixas " + lista + ")";
            // What the spool shows replaces what the format file alone suggested.
            if (b.aviso != SIZE_MAX) {
                achados[b.aviso].coluna = 1;
                achados[b.aviso].texto = texto;
            } else {
                Aviso(linhas[static_cast<size_t>(b.linha)], 0, texto);
            }
        }
    }
    linhas.clear();
    notas.clear();
    bytes_formato.clear();
    bytes_formato.shrink_to_fit();
    saida = nullptr;
}

void VarreCodificacao(Codificacao &c, std::string_view pedaco, bool fim) {
    std::string texto = c.resto;
    texto.append(pedaco);
    c.resto.clear();
    std::string_view v = texto;
    if (c.inicio) {
        if (v.size() < 3 && !fim) {
            c.resto = texto;  // too short yet to tell a byte order mark
            return;
        }
        c.inicio = false;
        if (v.starts_with("\xEF\xBB\xBF")) v.remove_prefix(3);
    }
    const utf2iso_conta antes = c.conta;
    std::string saida(v.size(), '\0');
    size_t escritos = 0;
    const size_t usado = utf2iso(v.data(), v.size(), fim, saida.data(), &escritos, &c.conta);
    c.resto.assign(v.substr(usado));
    v = v.substr(0, usado);
    // The places of the first sequence, of the first character above U+00FF
    // and of the first byte that is no UTF-8 are looked for character by
    // character only in the piece that holds them.
    const bool procura = (c.linha_seq == 0 && c.conta.sequencias > antes.sequencias) ||
                         (c.linha_troca == 0 && c.conta.trocados > antes.trocados) ||
                         (c.linha_inv == 0 && c.conta.invalidos > antes.invalidos);
    for (size_t i = 0; i < v.size();) {
        if (!procura) {
            const void *nl = std::memchr(v.data() + i, '\n', v.size() - i);
            if (nl == nullptr) {
                c.coluna += static_cast<int>(v.size() - i);
                break;
            }
            i = static_cast<size_t>(static_cast<const char *>(nl) - v.data()) + 1;
            ++c.linha;
            c.coluna = 1;
            continue;
        }
        const unsigned char b = static_cast<unsigned char>(v[i]);
        size_t passo = 1;
        if (b >= 0x80 && (c.linha_seq == 0 || c.linha_troca == 0 || c.linha_inv == 0)) {
            // The bytes its first byte asks for, decoded alone: a valid
            // sequence is taken whole, so that none of its bytes is
            // mistaken for a stray one.
            const size_t pede = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            const size_t n = std::min(pede, v.size() - i);
            utf2iso_conta uma{};
            char out[4];
            size_t e = 0;
            utf2iso(v.data() + i, n, 1, out, &e, &uma);
            if (uma.sequencias > 0) {
                passo = n;
                if (c.linha_seq == 0) c.linha_seq = c.linha, c.coluna_seq = c.coluna;
                if (uma.trocados > 0 && c.linha_troca == 0)
                    c.linha_troca = c.linha, c.coluna_troca = c.coluna;
            } else if (c.linha_inv == 0) {
                c.linha_inv = c.linha, c.coluna_inv = c.coluna;
            }
        }
        if (b == '\n') {
            ++c.linha;
            c.coluna = 1;
        } else {
            c.coluna += static_cast<int>(passo);
        }
        i += passo;
    }
}

void ConcluiCodificacao(const Codificacao &c, const std::string &arquivo, bool utf8,
                        std::vector<Achado> &achados, bool com_lugar) {
    const utf2iso_conta &conta = c.conta;
    if (!utf8 && conta.sequencias > 0 && conta.sequencias >= conta.invalidos) {
        achados.push_back(
            {arquivo, com_lugar ? c.linha_seq : 0, com_lugar ? c.coluna_seq : 0, false,
             "texto em UTF-8 lido como ISO-8859-1 (" + std::to_string(conta.sequencias) +
                 (conta.sequencias == 1 ? " caractere" : " caracteres") +
                 " de mais de um byte): cada letra acentuada sai como dois "
                 "caracteres errados; use --utf8"});
    } else if (utf8 && conta.invalidos > 0) {
        achados.push_back(
            {arquivo, com_lugar ? c.linha_inv : 0, com_lugar ? c.coluna_inv : 0, false,
             std::to_string(conta.invalidos) +
                 (conta.invalidos == 1 ? " byte que nao forma" : " bytes que nao formam") +
                 " UTF-8 com --utf8: o arquivo parece ISO-8859-1; tire o --utf8"});
    }
    if (utf8 && conta.trocados > 0)
        achados.push_back(
            {arquivo, com_lugar ? c.linha_troca : 0, com_lugar ? c.coluna_troca : 0, false,
             std::to_string(conta.trocados) +
                 (conta.trocados == 1 ? " caractere sem equivalente"
                                      : " caracteres sem equivalente") +
                 " em ISO-8859-1 com --utf8: " + (conta.trocados == 1 ? "sai" : "saem") +
                 " como ?"});
}

void VerificaCodificacao(const std::string &arquivo, std::string_view bytes, bool utf8,
                         std::vector<Achado> &achados, bool com_lugar) {
    Codificacao c;
    VarreCodificacao(c, bytes, true);
    ConcluiCodificacao(c, arquivo, utf8, achados, com_lugar);
}
