// The check mode's look at a format file: its lines with their columns, the
// loader run over all of them (CarregaComRegistro) for its errors, and what each
// argument holds looked over for what a conversion would take without a word.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <folimar/utf.h>

#include "base/leitor.h"
#include "interp/comandos.h"
#include "interp/int.h"
#include "interp/int_priv.h"
#include "interp/verifica_priv.h"
#include "interp/verificacao.h"
#include "page/codbar.h"
#include "page/pagina.h"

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
void LeLinhas(const std::string &texto, std::vector<Linha> &linhas) {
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

void VerificaNumero(Relato &r, const Linha &l, int i, char tipo) {
    const std::string &t = l.tokens[i].texto;
    const std::string &cmd = l.tokens[0].texto;
    if (tipo == 'X' && t.starts_with('C')) return;  // centred
    const bool decimal = tipo == 'X' || tipo == 'D';
    if (decimal ? Decimal(t) : Inteiro(t)) return;
    const std::string lido =
        decimal ? DuasCasas(LeDecimal(t.c_str())) : std::to_string(LeInteiro(t.c_str()));
    if (t.empty()) {
        Aviso(r, l, i, cmd + ": numero vazio; a conversao le " + lido);
    } else if (decimal && t.find(',') != std::string::npos) {
        std::string ponto = t;
        std::replace(ponto.begin(), ponto.end(), ',', '.');
        Aviso(r, l, i,
              cmd + ": numero com virgula [" + t + "]; a conversao le " + lido + ", use ponto [" +
                  ponto + "]");
    } else if (!decimal && Decimal(t)) {
        Aviso(r, l, i, cmd + ": [" + t + "] deve ser um numero inteiro; a conversao le " + lido);
    } else if (tipo == 'X' && t.starts_with('c')) {
        Aviso(r, l, i,
              cmd + ": [" + t + "] nao e um numero (centralizar e C maiusculo); a conversao le " +
                  lido);
    } else {
        Aviso(r, l, i, cmd + ": [" + t + "] nao e um numero; a conversao le " + lido);
    }
}

// ---- Variables ---------------------------------------------------------------

struct Uso {
    std::string nome;
    int linha;  // index into the lines
    int token;
};

// What the look over one format file gathers as it goes: the variables
// captured and read, for the findings on them at the end, and the paper of
// the document, which every position is held to.
struct Olhar {
    FormatoLido &lido;
    Relato relato;
    std::vector<Uso> capturas{};
    std::vector<Uso> usos{};
    Papel papel = kPapelInicial;
    bool paisagem = false;
};

// A lookup takes the first variable whose name begins with the name asked for
// (20 characters at most, blanks padding the name).
bool Atende(std::string_view capturada, std::string_view pedida) {
    std::string campo(capturada.substr(0, kNomeVar));
    campo.resize(kNomeVar, ' ');
    return campo.starts_with(pedida.substr(0, kNomeVar));
}

void VerificaVariaveis(Olhar &o, std::string_view chave) {
    const std::vector<Uso> &capturas = o.capturas, &usos = o.usos;
    const std::vector<Linha> &linhas = o.lido.linhas;
    const std::string captura(NomeDe(Comando::Captura));
    // The commands that read a variable.
    std::string leitores;
    for (const DefComando &c : Comandos())
        if (TokenDe(c, 'V') != 0 || TokenDe(c, 'M') != 0)
            leitores += (leitores.empty() ? "" : ", ") + std::string(c.nome);
    for (const Uso &u : usos) {
        if (u.nome == kVarPagina || u.nome == kVarPaginas) continue;  // no CAPTURA makes them
        bool achou = std::any_of(capturas.begin(), capturas.end(),
                                 [&](const Uso &c) { return Atende(c.nome, u.nome); });
        if (!achou)
            Aviso(o.relato, linhas[u.linha], u.token,
                  linhas[u.linha].tokens[0].texto + ": a variavel [" + u.nome +
                      "] nao e capturada por nenhum " + captura + "; sai vazia");
    }
    std::set<std::string> avisadas;
    for (const Uso &c : capturas) {
        bool usada = (!chave.empty() && Atende(c.nome, chave)) ||
                     std::any_of(usos.begin(), usos.end(),
                                 [&](const Uso &u) { return Atende(c.nome, u.nome); });
        if (!usada && avisadas.insert(c.nome).second)
            Aviso(o.relato, linhas[c.linha], c.token,
                  captura + ": a variavel [" + c.nome + "] nao e usada (" + leitores + ")");
    }
}

// ---- Paper -------------------------------------------------------------------

// A side of the paper in inches, to the hundredth that the warning gives, so
// that a position the warning would show as the paper's edge is on it.
float EmPolegadas(double pontos) {
    return static_cast<float>(std::round(pontos / kPontosPorPolegada * 100) / 100);
}

void VerificaPosicao(Olhar &o, const Linha &l, int token, float valor, bool horizontal) {
    const DefPapel &p = DadosDoPapel(o.papel);
    float largura = EmPolegadas(p.largura), altura = EmPolegadas(p.altura);
    if (o.paisagem) std::swap(largura, altura);
    const float limite = horizontal ? largura : altura;
    if (valor >= 0 && valor <= limite) return;
    Aviso(o.relato, l, token,
          l.tokens[0].texto + " fora do papel: " + (horizontal ? "x" : "y") + " chega a " +
              DuasCasas(valor) + ", o papel " + std::string(p.nome) + " " +
              std::string(o.paisagem ? kPaisagem : kRetrato) + " tem " + DuasCasas(largura) +
              " x " + DuasCasas(altura) + " pol");
}

float Valor(const Linha &l, int i) {
    return LeDecimal(l.tokens[i].texto.c_str());
}

// Where the object draws, held to the paper. A line the loader refuses is
// looked at when it holds the tokens its command takes, or six (the longer
// ones hold no position past the sixth).
void VerificaPapel(Olhar &o, const Linha &l, const DefComando &def) {
    const int n = static_cast<int>(l.tokens.size());
    if (def.desenho == Desenho::Nada || n < std::min(def.minimo, 6)) return;
    auto x = [&](int i) { VerificaPosicao(o, l, i, Valor(l, i), true); };
    auto y = [&](int i) { VerificaPosicao(o, l, i, Valor(l, i), false); };
    switch (def.desenho) {
        case Desenho::Nada:
            break;
        case Desenho::Texto:
            if (!l.tokens[1].texto.starts_with('C')) x(1);
            y(2);
            break;
        case Desenho::Ponto:
            x(1), y(2);
            break;
        case Desenho::Segmento:
            x(1), y(2), x(3), y(4);
            break;
        case Desenho::Caixa:
            x(1), y(2);
            VerificaPosicao(o, l, 3, Valor(l, 1) + Valor(l, 3), true);
            VerificaPosicao(o, l, 4, Valor(l, 2) + Valor(l, 4), false);
            break;
        case Desenho::Linhas:
            if (!l.tokens[1].texto.starts_with('C')) x(1);
            y(2);
            // The last row, where the table's rows end on the side.
            if (n > 4) {
                const int linhas = LeInteiro(l.tokens[4].texto.c_str());
                if (linhas > 1)
                    VerificaPosicao(
                        o, l, 4, Valor(l, 2) + static_cast<float>(linhas - 1) * Valor(l, 3), false);
            }
            break;
        case Desenho::Quadrado:
            x(1), y(2);
            VerificaPosicao(o, l, 3, Valor(l, 1) + Valor(l, 3), true);
            VerificaPosicao(o, l, 3, Valor(l, 2) + Valor(l, 3), false);
            break;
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
    // The renderer names this header as it refuses it; its depth stands elsewhere.
    if ((cab[14] | cab[15] << 8 | cab[16] << 16 | static_cast<unsigned>(cab[17]) << 24) == 12)
        return "e um BMP de cabecalho OS/2, que o renderizador nao le";
    int bits = cab[28] | (cab[29] << 8);
    if (bits != 1)
        return "e um BMP de " + std::to_string(bits) + " bits por ponto, nao monocromatico";
    return "";
}

// A name as the document carries it: every control byte (0x01 to 0x1F but
// the tab) a blank, as the writer makes it (output/escapa.h); the renderer
// looks for that name.
std::string ComoNoDocumento(std::string_view s) {
    std::string r(s);
    for (char &c : r)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\0') c = ' ';
    return r;
}

std::string Maiusculas(std::string_view s) {
    std::string r(s);
    for (char &c : r)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// ---- The lines, one by one ---------------------------------------------------

void VerificaArgumentos(Olhar &o, int indice, const DefComando &def) {
    Relato &r = o.relato;
    const Linha &l = o.lido.linhas[indice];
    const std::string &cmd = l.tokens[0].texto;
    const int n = static_cast<int>(l.tokens.size());
    for (int i = 1; i < n; ++i) {
        const char tipo = TipoDoToken(def, i);
        const std::string &t = l.tokens[i].texto;
        switch (tipo) {
            case 'X':
            case 'D':
            case 'I':
                VerificaNumero(r, l, i, tipo);
                break;
            case 'S':
                VerificaNumero(r, l, i, 'I');
                if (LeInteiro(t.c_str()) > kSecoes)
                    Aviso(r, l, i,
                          cmd + ": secao " + t + " nao existe (1 a 32); o campo sai vazio");
                break;
            case 'V':
                o.usos.push_back({t, indice, i});
                break;
            case 'A':
                if (std::string nome = ComoNoDocumento(t), p = ProblemaDaImagem(nome); !p.empty()) {
                    Aviso(r, l, i, cmd + ": o arquivo [" + nome + "] " + p);
                }
                break;
            case 'P':
                if (AchaPapel(t) == nullptr)
                    Aviso(r, l, i,
                          cmd + " [" + t + "] nao muda o papel (" +
                              std::string(DadosDoPapel(Papel::Carta).nome) + " ou " +
                              std::string(DadosDoPapel(Papel::A4).nome) + ")");
                break;
            case 'O':
                if (t != kRetrato && t != kPaisagem)
                    Aviso(r, l, i,
                          cmd + " [" + t + "] nao muda a orientacao (" + std::string(kRetrato) +
                              " ou " + std::string(kPaisagem) + ")");
                break;
            case 'K':
                if (Matricial(SimbologiaDe(t)))
                    Aviso(r, l, i,
                          cmd + ": [" + t +
                              "] e um codigo bidimensional, que QRCODE e DATAMATRIX desenham (" +
                              NomesDeTipo() + ")");
                else if (SimbologiaDe(t) == Simbologia::Nenhuma)
                    Aviso(r, l, i,
                          cmd + ": tipo de codigo de barras [" + t + "] desconhecido (" +
                              NomesDeTipo() + ")");
                break;
            case 'C': {
                std::string_view nome;
                int inicio, tamanho;
                SeparaCaptura(t, nome, inicio, tamanho);
                size_t c1 = t.find(':');
                size_t c2 = c1 == std::string::npos ? c1 : t.find(':', c1 + 1);
                if (c2 == std::string::npos) {
                    Aviso(r, l, i, cmd + ": [" + t + "] nao tem a forma nome:inicio:tamanho");
                } else if (!Inteiro(t.substr(c1 + 1, c2 - c1 - 1)) || !Inteiro(t.substr(c2 + 1)) ||
                           inicio < 1 || tamanho < 1) {
                    Aviso(r, l, i,
                          cmd + ": [" + t + "] pede inicio e tamanho inteiros de 1 em diante");
                } else if (t.find(':') > static_cast<size_t>(kNomeVar)) {
                    Aviso(r, l, i,
                          cmd + ": o nome de [" + t + "] passa de 20 caracteres; vale [" +
                              std::string(nome) + "]");
                }
                o.capturas.push_back({std::string(nome), indice, i});
                break;
            }
            case 'M':
                // Pairs from the fifth token: format, variable. A dash format
                // does not look its variable up.
                if ((i - 5) % 2 == 1 && i >= 6 && !l.tokens[i - 1].texto.starts_with('-') &&
                    i <= 16)
                    o.usos.push_back({t, indice, i});
                break;
            default:
                break;
        }
    }
}

void VerificaCitacoes(Relato &r, const Linha &l) {
    for (size_t i = 0; i < l.tokens.size(); ++i) {
        const Token &t = l.tokens[i];
        if (!t.citado || t.fim == '"') continue;
        Aviso(r, l, static_cast<int>(i),
              t.fim == '\t' ? "aspas terminadas por uma tabulacao, nao por aspas"
                            : "aspas sem fechamento: o texto vai ate o fim da linha");
    }
}

// The paper and orientation of the document: settings act on the whole of
// it, so the last well-formed line of each counts, wherever the objects stand.
void PapelDoDocumento(Olhar &o) {
    for (const Linha &l : o.lido.linhas) {
        const DefComando *c = AchaComando(l.tokens[0].texto);
        if (c == nullptr || !ContagemValida(*c, static_cast<int>(l.tokens.size()))) continue;
        // Only PAPEL and ORIENTACAO have the word looked at; a command of
        // one token (DUPLEX) has no second one to read.
        if (c->comando != Comando::Papel && c->comando != Comando::Orientacao) continue;
        if (l.tokens.size() < 2) continue;
        const std::string &t = l.tokens[1].texto;
        if (const DefPapel *p = AchaPapel(t); c->comando == Comando::Papel && p != nullptr)
            o.papel = p->papel;
        if (c->comando == Comando::Orientacao && (t == kRetrato || t == kPaisagem))
            o.paisagem = t == kPaisagem;
    }
}

// The continuation sides go on with the front's table only when their
// TABELA reads its section: another section leaves the front's lines where
// they are, and takes its own.
void VerificaTabelas(Olhar &o) {
    const std::vector<Linha> &linhas = o.lido.linhas;
    const DefComando &tabela = DefinicaoDe(Comando::Tabela);
    int frente = -1, continuacao = -1;
    Comando bloco = Comando::Tabela;  // before any block directive: the front
    for (size_t i = 0; i < linhas.size(); ++i) {
        const Linha &l = linhas[i];
        const DefComando *def = AchaComando(l.tokens[0].texto);
        if (def == nullptr) continue;
        if (def->comando == Comando::Verso || def->comando == Comando::Continuacao ||
            def->comando == Comando::Final) {
            bloco = def->comando;
            continue;
        }
        if (def->comando != Comando::Tabela ||
            !ContagemValida(tabela, static_cast<int>(l.tokens.size())))
            continue;
        if (bloco == Comando::Tabela && frente < 0) frente = static_cast<int>(i);
        if (bloco == Comando::Continuacao && continuacao < 0) continuacao = static_cast<int>(i);
    }
    if (frente < 0 || continuacao < 0) return;
    const int s = TokenDe(tabela, 'S');
    const int a = LeInteiro(linhas[static_cast<size_t>(frente)].tokens[s].texto.c_str());
    const int b = LeInteiro(linhas[static_cast<size_t>(continuacao)].tokens[s].texto.c_str());
    if (a == b) return;
    Aviso(o.relato, linhas[static_cast<size_t>(continuacao)], s,
          std::string(tabela.nome) + " do bloco " + std::string(NomeDe(Comando::Continuacao)) +
              " le a secao " + std::to_string(b) + ", a da frente a secao " + std::to_string(a) +
              ": as linhas da frente que nao cabem nao continuam nela");
}

void VerificaLinhas(Olhar &o) {
    FormatoLido &lido = o.lido;
    PapelDoDocumento(o);
    const std::string marca(NomeDe(Comando::Marca));
    bool tem_marca = false;
    for (const Linha &l : lido.linhas)
        if (l.tokens[0].texto == marca) tem_marca = true;
    bool antes = true;
    int antes_da_marca = -1;  // first object line before the first MARCA, or -1
    for (size_t i = 0; i < lido.linhas.size(); ++i) {
        const Linha &l = lido.linhas[i];
        const std::string &cmd = l.tokens[0].texto;
        if (cmd.starts_with('#')) continue;
        VerificaCitacoes(o.relato, l);
        const DefComando *def = AchaComando(cmd);
        if (def == nullptr) continue;  // the loader's error says it
        VerificaArgumentos(o, static_cast<int>(i), *def);
        VerificaPapel(o, l, *def);
        if (def->comando == Comando::Marca) {
            antes = false;
            lido.blocos.push_back({static_cast<int>(i),
                                   l.tokens.size() > 1 ? LeInteiro(l.tokens[1].texto.c_str()) : 0});
        } else if (antes && tem_marca && antes_da_marca < 0 && def->comando != Comando::Dados &&
                   def->comando != Comando::Verso && def->comando != Comando::Continuacao &&
                   def->comando != Comando::Final) {
            antes_da_marca = static_cast<int>(i);
        }
    }
    if (antes_da_marca >= 0)
        Aviso(o.relato, lido.linhas[antes_da_marca], 0,
              "linhas antes da primeira " + marca +
                  ": um job com faixa de marcas (registro APA) nao as usa, pois a marca ainda e 0 "
                  "no primeiro job e a ultima do arquivo nos seguintes");
    bool positiva = std::any_of(lido.blocos.begin(), lido.blocos.end(),
                                [](const Bloco &b) { return b.marca > 0; });
    for (Bloco &b : lido.blocos)
        if (b.marca <= 0 && positiva) {
            b.aviso = o.relato.achados.size();
            Aviso(o.relato, lido.linhas[b.linha], 1,
                  marca + " " + std::to_string(b.marca) +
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

void ReportaErro(Olhar &o, const RegistroDeCarga::Erro &e) {
    FormatoLido &lido = o.lido;
    lido.erros_de_carga.emplace_back(o.relato.achados.size(), e.linha);
    const size_t indice = static_cast<size_t>(e.linha - 1);
    std::string texto = e.msg;
    // The converter's message counts only the lines that hold a token; the
    // place of the finding is the physical one, so its count is given aside.
    const std::string sufixo = " - linha " + std::to_string(e.linha);
    if (texto.ends_with(sufixo)) texto.resize(texto.size() - sufixo.size());
    if (indice >= lido.linhas.size()) {
        Acha(o.relato, 0, 0, true, texto);
        return;
    }
    const Linha &l = lido.linhas[indice];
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
    Acha(o.relato, l.fisica, coluna, true, texto);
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

int VerificaFormato(Verificacao &v, AjustesPagina &ajustes, const char *formato, bool utf8,
                    std::vector<Achado> &achados, std::string &msg, std::string_view chave) {
    v = Verificacao{};
    FormatoLido &lido = v.formato;
    lido.arquivo = formato;
    Olhar o{lido, {lido.arquivo, achados}};

    const int fd = ::open(formato, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int erro = fd < 0 ? errno : EISDIR;
        if (fd >= 0) ::close(fd);
        msg = std::string("Erro na abertura do arquivo [") + formato + "] #" + std::to_string(erro);
        return -1;
    }
    std::string &bruto = lido.bytes;
    bruto.clear();
    // Through a reader of its own, for this read alone.
    const auto leitor = std::make_unique_for_overwrite<Leitor>();
    AbreLeitor(*leitor, fd, true);
    const Leitura lida = LeRestoLeitor(*leitor, bruto, kMaximoFormato);
    FechaLeitor(*leitor);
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
        Acha(o.relato, 1, 1, false,
             "marca de ordem de bytes (BOM) no inicio: a conversao a le como parte do primeiro "
             "comando; salve o arquivo sem ela ou use --utf8");
    LeLinhas(texto, lido.linhas);

    // The loader, over every line: no mark range, the mark of a first load
    // (those of the interpreter below, made for this load).
    RegistroDeCarga registro;
    registro.bytes = &lido.bytes;
    // A page file is given, as a conversion gives one, so DADOS lines are
    // passed over as there.
    // With a record the load fails only when a file cannot be opened or read.
    // Through an interpreter of its own, for this load alone.
    Interpretador in;
    LeFormatoEmUtf8(in, utf8);
    const int carga = CarregaComRegistro(in, ajustes, formato, "/dev/null", msg, registro);
    FinalizaInterp(in);
    if (carga != 0) return -1;
    msg.clear();
    for (const std::vector<int> &lista : registro.linhas)
        lido.objetos += lista.size();
    lido.erros_de_carga.clear();
    for (const RegistroDeCarga::Erro &e : registro.erros)
        ReportaErro(o, e);

    VerificaLinhas(o);
    VerificaTabelas(o);
    VerificaVariaveis(o, chave);
    return 0;
}
