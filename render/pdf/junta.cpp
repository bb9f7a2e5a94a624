#include "render/pdf/junta.h"

#include <cairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "render/pdf/parte.h"
#include "render/pdf/versao.h"

namespace {

// Kids per node of the page tree written: a reader finds a page in a few
// steps at any page count (four levels at 50,000 pages).
constexpr long kRamos = 32;

// Bounds against a damaged part: nested values, one object's dictionary
// (a page's resources with thousands of images are a few hundred KiB), the
// page tree's depth, the numbers of objects.
constexpr int kProfundidade = 64;
constexpr size_t kMaiorObjeto = size_t{64} << 20;
constexpr int kProfundidadeArvore = 32;
constexpr long kMaiorNumero = 1L << 30;

// ---- reading a part ------------------------------------------------------

class Leitor {
  public:
    Leitor(int fd, uint64_t tamanho) : fd_(fd), tamanho_(tamanho) {}
    uint64_t Tamanho() const { return tamanho_; }
    // Up to n bytes from `de` (fewer at the end of the file); false when the
    // read failed.
    bool Le(uint64_t de, size_t n, std::string &dados) const {
        dados.clear();
        if (de >= tamanho_) return true;
        n = static_cast<size_t>(std::min<uint64_t>(n, tamanho_ - de));
        dados.resize(n);
        size_t lidos = 0;
        while (lidos < n) {
            const ssize_t r =
                ::pread(fd_, dados.data() + lidos, n - lidos, static_cast<off_t>(de + lidos));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            lidos += static_cast<size_t>(r);
        }
        return true;
    }

  private:
    int fd_;
    uint64_t tamanho_;
};

bool Espaco(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}
bool Delimitador(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}
bool Regular(char c) {
    return !Espaco(c) && !Delimitador(c);
}

// A value of the file, its atoms kept as written.
struct Valor {
    enum class Tipo { Atomo, Nome, Ref, Lista, Dicionario } tipo = Tipo::Atomo;
    std::string texto;         // an atom (number, string, true/false/null) or a name, as written
    long ref = 0;              // the object a reference names
    std::vector<Valor> itens;  // a list's items; a dictionary's keys and values, alternating
};

// A name with its #xx escapes resolved, to compare keys.
std::string NomeLido(std::string_view nome) {
    std::string s;
    for (size_t i = 1; i < nome.size(); ++i) {
        auto hex = [](char c) {
            return c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
        };
        if (nome[i] == '#' && i + 2 < nome.size() + 0 && hex(nome[i + 1]) >= 0 &&
            hex(nome[i + 2]) >= 0) {
            s += static_cast<char>(hex(nome[i + 1]) * 16 + hex(nome[i + 2]));
            i += 2;
        } else {
            s += nome[i];
        }
    }
    return s;
}

const Valor *Chave(const Valor &dicionario, std::string_view chave) {
    if (dicionario.tipo != Valor::Tipo::Dicionario) return nullptr;
    // The last one counts, as for the readers.
    const Valor *achado = nullptr;
    for (size_t i = 0; i + 1 < dicionario.itens.size(); i += 2)
        if (NomeLido(dicionario.itens[i].texto) == chave) achado = &dicionario.itens[i + 1];
    return achado;
}

bool EhNome(const Valor *v, std::string_view nome) {
    return v != nullptr && v->tipo == Valor::Tipo::Nome && NomeLido(v->texto) == nome;
}

bool Inteiro(const Valor *v, long &n) {
    if (v == nullptr || v->tipo != Valor::Tipo::Atomo || v->texto.empty() || v->texto.size() > 15)
        return false;
    size_t i = v->texto[0] == '+' ? 1 : 0;
    if (i == v->texto.size()) return false;
    n = 0;
    for (; i < v->texto.size(); ++i) {
        if (v->texto[i] < '0' || v->texto[i] > '9') return false;
        n = n * 10 + (v->texto[i] - '0');
    }
    return true;
}

// The bytes of a literal string, its escapes resolved.
std::string TextoLiteral(std::string_view s) {
    std::string r;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        if (s[i] != '\\') {
            r += s[i];
            continue;
        }
        if (++i + 1 >= s.size()) break;
        const char c = s[i];
        switch (c) {
            case 'n':
                r += '\n';
                break;
            case 'r':
                r += '\r';
                break;
            case 't':
                r += '\t';
                break;
            case 'b':
                r += '\b';
                break;
            case 'f':
                r += '\f';
                break;
            case '\r':
                if (i + 2 < s.size() && s[i + 1] == '\n') ++i;
                break;
            case '\n':
                break;
            default:
                if (c >= '0' && c <= '7') {
                    int v = 0;
                    for (int k = 0; k < 3 && i + 1 < s.size() && s[i] >= '0' && s[i] <= '7';
                         ++k, ++i)
                        v = v * 8 + (s[i] - '0');
                    --i;
                    r += static_cast<char>(v & 0xff);
                } else {
                    r += c;
                }
        }
    }
    return r;
}

// Reads values from a window of the file. `curto` is set when the window
// ended before the value did: the caller reads a larger one and tries again.
class Analisador {
  public:
    Analisador(std::string_view s, bool ate_o_fim) : s_(s), ate_o_fim_(ate_o_fim) {}

    size_t Posicao() const { return p_; }
    bool Curto() const { return curto_; }

    void PulaEspacos() {
        while (p_ < s_.size()) {
            if (Espaco(s_[p_])) {
                ++p_;
            } else if (s_[p_] == '%') {
                while (p_ < s_.size() && s_[p_] != '\n' && s_[p_] != '\r')
                    ++p_;
            } else {
                return;
            }
        }
    }

    // A keyword or number as written, empty at a delimiter.
    std::string_view Palavra() {
        PulaEspacos();
        const size_t inicio = p_;
        while (p_ < s_.size() && Regular(s_[p_]))
            ++p_;
        if (p_ == s_.size() && !ate_o_fim_) curto_ = true;
        return s_.substr(inicio, p_ - inicio);
    }

    // A whole number without sign; -1 when the next word is none.
    long Numero() {
        const std::string_view w = Palavra();
        if (w.empty() || w.size() > 15) return -1;
        long n = 0;
        for (const char c : w) {
            if (c < '0' || c > '9') return -1;
            n = n * 10 + (c - '0');
        }
        return n;
    }

    bool LeValor(Valor &v, int profundidade = 0) {
        if (profundidade > kProfundidade) return false;
        PulaEspacos();
        if (p_ >= s_.size()) return Acabou();
        const char c = s_[p_];
        if (c == '/') {
            const size_t inicio = p_++;
            while (p_ < s_.size() && Regular(s_[p_]))
                ++p_;
            if (p_ == s_.size() && !ate_o_fim_) return Acabou();
            v.tipo = Valor::Tipo::Nome;
            v.texto = std::string(s_.substr(inicio, p_ - inicio));
            return true;
        }
        if (c == '(') return LeLiteral(v);
        if (c == '<' && p_ + 1 < s_.size() && s_[p_ + 1] == '<') {
            p_ += 2;
            v.tipo = Valor::Tipo::Dicionario;
            for (;;) {
                PulaEspacos();
                if (p_ + 1 >= s_.size()) return Acabou();
                if (s_[p_] == '>' && s_[p_ + 1] == '>') {
                    p_ += 2;
                    return true;
                }
                Valor chave, valor;
                if (s_[p_] != '/' || !LeValor(chave, profundidade + 1)) return false;
                if (kids_ != nullptr && profundidade == 0 && NomeLido(chave.texto) == "Kids") {
                    if (!LeKids()) return false;
                    valor.tipo = Valor::Tipo::Lista;
                } else if (!LeValor(valor, profundidade + 1)) {
                    return false;
                }
                v.itens.push_back(std::move(chave));
                v.itens.push_back(std::move(valor));
            }
        }
        if (c == '<') {
            const size_t inicio = p_++;
            while (p_ < s_.size() && s_[p_] != '>') {
                const char h = s_[p_];
                if (!Espaco(h) &&
                    !((h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F')))
                    return false;
                ++p_;
            }
            if (p_ >= s_.size()) return Acabou();
            ++p_;
            v.tipo = Valor::Tipo::Atomo;
            v.texto = std::string(s_.substr(inicio, p_ - inicio));
            return true;
        }
        if (c == '[') {
            ++p_;
            v.tipo = Valor::Tipo::Lista;
            for (;;) {
                PulaEspacos();
                if (p_ >= s_.size()) return Acabou();
                if (s_[p_] == ']') {
                    ++p_;
                    return true;
                }
                Valor item;
                if (!LeValor(item, profundidade + 1)) return false;
                v.itens.push_back(std::move(item));
            }
        }
        if (!Regular(c)) return false;
        const std::string_view w = Palavra();
        if (curto_) return false;
        if (w == "true" || w == "false" || w == "null") {
            v.tipo = Valor::Tipo::Atomo;
            v.texto = std::string(w);
            return true;
        }
        if (!NumeroValido(w)) return false;
        v.tipo = Valor::Tipo::Atomo;
        v.texto = std::string(w);
        // "n g R" is a reference.
        const bool inteiro = w.find_first_not_of("0123456789") == std::string_view::npos;
        if (!inteiro || w.size() > 10) return true;
        const size_t depois = p_;
        const std::string_view g = Palavra();
        if (curto_) return false;
        if (!g.empty() && g.find_first_not_of("0123456789") == std::string_view::npos &&
            g.size() <= 5) {
            const std::string_view r = Palavra();
            if (curto_) return false;
            if (r == "R") {
                v.tipo = Valor::Tipo::Ref;
                v.ref = std::stol(std::string(w));
                v.texto.clear();
                return true;
            }
        }
        p_ = depois;
        return true;
    }

    // The references of an object's /Kids go into `kids`, not into its
    // value (a page tree node of cairo's lists every page).
    void ColetaKids(std::vector<uint32_t> *kids) { kids_ = kids; }

  private:
    bool LeKids() {
        PulaEspacos();
        if (p_ >= s_.size()) return Acabou();
        if (s_[p_] != '[') return false;
        ++p_;
        kids_->clear();  // the last /Kids counts
        for (;;) {
            PulaEspacos();
            if (p_ >= s_.size()) return Acabou();
            if (s_[p_] == ']') {
                ++p_;
                return true;
            }
            Valor item;
            if (!LeValor(item, 1)) return false;
            if (item.tipo != Valor::Tipo::Ref || item.ref <= 0 || item.ref > kMaiorNumero)
                return false;
            kids_->push_back(static_cast<uint32_t>(item.ref));
        }
    }

    bool Acabou() {
        if (!ate_o_fim_) curto_ = true;
        return false;
    }

    static bool NumeroValido(std::string_view w) {
        size_t i = (w[0] == '+' || w[0] == '-') ? 1 : 0;
        bool digito = false, ponto = false;
        for (; i < w.size(); ++i) {
            if (w[i] >= '0' && w[i] <= '9') {
                digito = true;
            } else if (w[i] == '.' && !ponto) {
                ponto = true;
            } else {
                return false;
            }
        }
        return digito;
    }

    bool LeLiteral(Valor &v) {
        const size_t inicio = p_++;
        int nivel = 1;
        while (p_ < s_.size() && nivel > 0) {
            const char c = s_[p_++];
            if (c == '\\') {
                if (p_ < s_.size()) ++p_;
            } else if (c == '(') {
                ++nivel;
            } else if (c == ')') {
                --nivel;
            }
        }
        if (nivel > 0) return Acabou();
        v.tipo = Valor::Tipo::Atomo;
        v.texto = std::string(s_.substr(inicio, p_ - inicio));
        return true;
    }

    std::string_view s_;
    std::vector<uint32_t> *kids_ = nullptr;
    size_t p_ = 0;
    bool ate_o_fim_;
    bool curto_ = false;
};

// An object of a part as read: its value and, for a stream, where its bytes
// are in the file.
struct Objeto {
    Valor valor;
    bool fluxo = false;
    uint64_t inicio_fluxo = 0, tamanho_fluxo = 0;
};

// The cross-reference table stays in the file: its lines are 20 bytes
// each, so the line of an object is found from its number, and a part's
// objects cost no memory.
struct Secao {
    long primeiro, quantos;
    uint64_t linhas;  // where its first line is in the file
};
struct Xref {
    std::vector<Secao> secoes;  // contiguous from object 0
    long tamanho = 0;           // the numbers are 0 .. tamanho - 1
    std::vector<long> livres;   // numbers whose line is free ("f")
    long raiz = 0, info = 0;
};

class Parte {
  public:
    Parte(const ParteParaJuntar &p, uint64_t tamanho) : p_(p), leitor_(p.fd, tamanho) {}

    const std::string &Nome() const { return p_.nome; }
    const std::string &Erro() const { return erro_; }
    const Xref &Tabela() const { return xref_; }

    // Where object `numero` is in the file; 0 for none. The lines were
    // checked when the table was read.
    uint64_t Posicao(long numero) {
        if (numero <= 0 || numero >= xref_.tamanho) return 0;
        const auto s =
            std::upper_bound(xref_.secoes.begin(), xref_.secoes.end(), numero,
                             [](long n, const Secao &secao) { return n < secao.primeiro; });
        const Secao &secao = *(s - 1);
        const uint64_t linha = secao.linhas + static_cast<uint64_t>(numero - secao.primeiro) * 20;
        if (linha < janela_de_ || linha + 20 > janela_de_ + janela_.size()) {
            if (!leitor_.Le(linha, 1 << 16, janela_)) return 0;
            janela_de_ = linha;
            if (janela_.size() < 20) return 0;
        }
        const char *l = janela_.data() + (linha - janela_de_);
        if (l[17] != 'n') return 0;
        uint64_t off = 0;
        for (int j = 0; j < 10; ++j)
            off = off * 10 + static_cast<uint64_t>(l[j] - '0');
        return off;
    }
    const std::string &Versao() const { return versao_; }

    bool Danificada(const std::string &o_que) {
        if (erro_.empty())
            erro_ = "Erro: a parte [" + p_.nome + "] esta danificada (" + o_que + ")";
        return false;
    }

    // The header, the trailer and the cross-reference table.
    bool LeEstrutura() {
        std::string d;
        if (!leitor_.Le(0, 16, d)) return Falhou();
        if (d.size() < 8 || d.compare(0, 5, "%PDF-") != 0 || d[5] < '1' || d[5] > '9' ||
            d[6] != '.' || d[7] < '0' || d[7] > '9')
            return NaoEParte();
        versao_ = d.substr(5, 3);
        const uint64_t tamanho = leitor_.Tamanho();
        const uint64_t cauda = std::min<uint64_t>(tamanho, 1024);
        if (!leitor_.Le(tamanho - cauda, cauda, d)) return Falhou();
        const size_t s = d.rfind("startxref");
        if (s == std::string::npos) return Danificada("sem startxref");
        Analisador a(std::string_view(d).substr(s + 9), true);
        const long inicio = a.Numero();
        if (inicio < 0 || static_cast<uint64_t>(inicio) >= tamanho)
            return Danificada("startxref fora do arquivo");
        return LeTabela(static_cast<uint64_t>(inicio));
    }

    // Object `numero`, or false with the part marked damaged. A stream's
    // /Length names an object that is no stream (`so_valor`).
    bool LeObjeto(long numero, Objeto &o, bool so_valor = false,
                  std::vector<uint32_t> *kids = nullptr) {
        const uint64_t de = Posicao(numero);
        if (de == 0) return Danificada("objeto " + std::to_string(numero) + " inexistente");
        const std::string qual = "objeto " + std::to_string(numero);
        for (size_t janela = 4096;; janela *= 4) {
            std::string d;
            if (!leitor_.Le(de, janela, d)) return Falhou();
            const bool ate_o_fim = de + d.size() >= leitor_.Tamanho();
            Analisador a(d, ate_o_fim);
            a.ColetaKids(kids);
            o = Objeto{};
            const long n = a.Numero(), g = a.Numero();
            const std::string_view obj = a.Palavra();
            bool ok = !a.Curto() && n == numero && g >= 0 && obj == "obj" && a.LeValor(o.valor);
            std::string_view fim;
            if (ok) fim = a.Palavra();
            if (a.Curto()) {
                if (janela >= kMaiorObjeto) return Danificada(qual + " grande demais");
                continue;
            }
            if (!ok) return Danificada(qual + " ilegivel");
            if (fim == "endobj") return true;
            if (fim != "stream" || so_valor || o.valor.tipo != Valor::Tipo::Dicionario)
                return Danificada(qual + " ilegivel");
            size_t p = a.Posicao();
            if (p < d.size() && d[p] == '\r') ++p;
            if (p >= d.size() || d[p] != '\n') {
                if (p >= d.size() && !ate_o_fim && janela < kMaiorObjeto) continue;
                return Danificada(qual + " ilegivel");
            }
            o.fluxo = true;
            o.inicio_fluxo = de + p + 1;
            return TamanhoDoFluxo(o, qual);
        }
    }

    // The pages in order, from the catalog down the page tree.
    bool LePaginas(std::vector<uint32_t> &paginas) {
        Objeto catalogo;
        if (!LeObjeto(xref_.raiz, catalogo)) return false;
        const Valor *pages = Chave(catalogo.valor, "Pages");
        if (!EhNome(Chave(catalogo.valor, "Type"), "Catalog") || pages == nullptr ||
            pages->tipo != Valor::Tipo::Ref)
            return Danificada("catalogo");
        std::vector<bool> visto(static_cast<size_t>(xref_.tamanho));
        visto[xref_.raiz] = true;
        arvore_.clear();
        return LeNo(pages->ref, 0, visto, paginas);
    }

    // The nodes of the page tree LePaginas went through.
    const std::vector<long> &NosDaArvore() const { return arvore_; }

    // The record in the Info's /Keywords.
    bool LeRegistro(RegistroParte &r) {
        if (xref_.info == 0) return NaoEParte();
        Objeto info;
        if (!LeObjeto(xref_.info, info)) return false;
        const Valor *k = Chave(info.valor, "Keywords");
        if (k == nullptr || k->tipo != Valor::Tipo::Atomo || k->texto.empty() || k->texto[0] != '(')
            return NaoEParte();
        const auto lido = LeRegistroParte(TextoLiteral(k->texto));
        if (!lido) return NaoEParte();
        r = *lido;
        return true;
    }

    // The stream's bytes to `escreve`, as they are.
    bool CopiaFluxo(const Objeto &o, const EscritaJunta &escreve, bool &escrita_falhou) {
        std::string d;
        for (uint64_t feito = 0; feito < o.tamanho_fluxo;) {
            const size_t n =
                static_cast<size_t>(std::min<uint64_t>(o.tamanho_fluxo - feito, 1 << 16));
            if (!leitor_.Le(o.inicio_fluxo + feito, n, d)) return Falhou();
            if (d.size() != n) return Danificada("fluxo truncado");
            if (!escreve(d)) {
                escrita_falhou = true;
                return false;
            }
            feito += n;
        }
        return true;
    }

  private:
    bool Falhou() {
        if (erro_.empty()) erro_ = "Erro na leitura do arquivo [" + p_.nome + "]";
        return false;
    }
    bool NaoEParte() {
        if (erro_.empty()) erro_ = "Erro: [" + p_.nome + "] nao e uma parte do folimar-pdf";
        return false;
    }

    bool LeTabela(uint64_t inicio) {
        const uint64_t tamanho = leitor_.Tamanho();
        std::string d;
        // The table's lines are 20 bytes each; a part's table is read in
        // pieces so its size is not bounded by the window.
        if (!leitor_.Le(inicio, 64, d)) return Falhou();
        Analisador a(d, true);
        if (a.Palavra() != "xref") {
            // A cross-reference stream ("n g obj") is another writer's.
            Analisador b(d, true);
            const long n = b.Numero(), g = b.Numero();
            if (n > 0 && g >= 0 && b.Palavra() == "obj") return NaoEParte();
            return Danificada("tabela de referencias");
        }
        uint64_t p = inicio + a.Posicao();
        xref_ = Xref{};
        for (;;) {
            if (!leitor_.Le(p, 64, d)) return Falhou();
            Analisador cab(d, true);
            const size_t antes = [&] {
                cab.PulaEspacos();
                return cab.Posicao();
            }();
            if (d.compare(antes, 7, "trailer") == 0) {
                p += antes + 7;
                break;
            }
            const long primeiro = cab.Numero(), quantos = cab.Numero();
            // Every number up to the table's end has its line of 20 bytes
            // in one table or another: numbers past that are damage.
            // The sections follow each other from object 0.
            if (primeiro != xref_.tamanho || quantos < 1 || primeiro > kMaiorNumero ||
                quantos > kMaiorNumero - primeiro ||
                static_cast<uint64_t>(primeiro + quantos) > tamanho / 20 + 1)
                return Danificada("tabela de referencias");
            p += cab.Posicao();
            // The lines: skip the end of the header line, then 20 bytes each.
            if (!leitor_.Le(p, 2, d)) return Falhou();
            size_t pulo = 0;
            while (pulo < d.size() && (d[pulo] == '\r' || d[pulo] == '\n' || d[pulo] == ' '))
                ++pulo;
            p += pulo;
            xref_.secoes.push_back({primeiro, quantos, p});
            xref_.tamanho = primeiro + quantos;
            for (long feitos = 0; feitos < quantos;) {
                const long lote = std::min<long>(quantos - feitos, 4096);
                if (!leitor_.Le(p, static_cast<size_t>(lote) * 20, d)) return Falhou();
                if (d.size() != static_cast<size_t>(lote) * 20)
                    return Danificada("tabela de referencias truncada");
                for (long i = 0; i < lote; ++i) {
                    const std::string_view linha = std::string_view(d).substr(i * 20, 20);
                    uint64_t off = 0;
                    for (size_t j = 0; j < 10; ++j) {
                        if (linha[j] < '0' || linha[j] > '9')
                            return Danificada("tabela de referencias");
                        off = off * 10 + static_cast<uint64_t>(linha[j] - '0');
                    }
                    const char tipo = linha[17];
                    if (linha[10] != ' ' || linha[16] != ' ' || (tipo != 'n' && tipo != 'f') ||
                        !Espaco(linha[18]) || !Espaco(linha[19]))
                        return Danificada("tabela de referencias");
                    const long numero = primeiro + feitos + i;
                    if (tipo == 'n' && numero > 0 && (off == 0 || off >= tamanho))
                        return Danificada("tabela de referencias fora do arquivo");
                    if (tipo == 'f' && numero > 0) xref_.livres.push_back(numero);
                }
                feitos += lote;
                p += static_cast<uint64_t>(lote) * 20;
            }
        }
        // The trailer's dictionary.
        for (size_t janela = 1024;; janela *= 4) {
            if (!leitor_.Le(p, janela, d)) return Falhou();
            Analisador t(d, p + d.size() >= tamanho);
            Valor trailer;
            if (!t.LeValor(trailer) || trailer.tipo != Valor::Tipo::Dicionario) {
                if (t.Curto() && janela < kMaiorObjeto) continue;
                return Danificada("trailer");
            }
            const Valor *raiz = Chave(trailer, "Root");
            const Valor *info = Chave(trailer, "Info");
            long tamanho_tabela = 0;
            if (raiz == nullptr || raiz->tipo != Valor::Tipo::Ref ||
                !Inteiro(Chave(trailer, "Size"), tamanho_tabela) ||
                tamanho_tabela != xref_.tamanho || Chave(trailer, "Prev") != nullptr ||
                Chave(trailer, "Encrypt") != nullptr ||
                (info != nullptr && info->tipo != Valor::Tipo::Ref))
                return Danificada("trailer");
            xref_.raiz = raiz->ref;
            xref_.info = info != nullptr ? info->ref : 0;
            if (Posicao(xref_.raiz) == 0 ||
                (xref_.info != 0 && (xref_.info < 0 || xref_.info >= xref_.tamanho)))
                return Danificada("trailer");
            return true;
        }
    }

    bool TamanhoDoFluxo(Objeto &o, const std::string &qual) {
        const Valor *comprimento = Chave(o.valor, "Length");
        long n = -1;
        if (comprimento != nullptr && comprimento->tipo == Valor::Tipo::Ref) {
            Objeto c;
            if (!LeObjeto(comprimento->ref, c, true)) return false;
            if (c.fluxo || !Inteiro(&c.valor, n)) return Danificada(qual + ": /Length");
        } else if (!Inteiro(comprimento, n)) {
            return Danificada(qual + ": /Length");
        }
        o.tamanho_fluxo = static_cast<uint64_t>(n);
        if (o.tamanho_fluxo > leitor_.Tamanho() ||
            o.inicio_fluxo > leitor_.Tamanho() - o.tamanho_fluxo)
            return Danificada(qual + ": fluxo alem do fim do arquivo");
        // The stream ends where its length says: endstream follows.
        std::string d;
        if (!leitor_.Le(o.inicio_fluxo + o.tamanho_fluxo, 32, d)) return Falhou();
        Analisador a(d, true);
        if (a.Palavra() != "endstream") return Danificada(qual + ": /Length errado");
        return true;
    }

    bool LeNo(long numero, int profundidade, std::vector<bool> &visto,
              std::vector<uint32_t> &paginas) {
        if (profundidade > kProfundidadeArvore || numero <= 0 ||
            static_cast<size_t>(numero) >= visto.size() || visto[numero])
            return Danificada("arvore de paginas");
        visto[numero] = true;
        Objeto no;
        std::vector<uint32_t> filhos;
        if (!LeObjeto(numero, no, false, &filhos)) return false;
        const Valor *tipo = Chave(no.valor, "Type");
        if (EhNome(tipo, "Page")) {
            paginas.push_back(static_cast<uint32_t>(numero));
            return true;
        }
        const Valor *kids = Chave(no.valor, "Kids");
        if (!EhNome(tipo, "Pages") || kids == nullptr || kids->tipo != Valor::Tipo::Lista)
            return Danificada("arvore de paginas");
        // What a page would inherit from here is not carried over.
        for (const char *herdado : {"Resources", "MediaBox", "CropBox", "Rotate"})
            if (Chave(no.valor, herdado) != nullptr) return Danificada("arvore de paginas");
        arvore_.push_back(numero);
        for (const uint32_t filho : filhos)
            if (!LeNo(filho, profundidade + 1, visto, paginas)) return false;
        return true;
    }

    ParteParaJuntar p_;
    Leitor leitor_;
    Xref xref_;
    std::string versao_;
    std::vector<long> arvore_;
    std::string janela_;  // of the table's lines
    uint64_t janela_de_ = UINT64_MAX;
    std::string erro_;
};

// ---- writing -------------------------------------------------------------

class Saida {
  public:
    explicit Saida(const EscritaJunta &escreve) : escreve_(escreve) {}
    uint64_t Posicao() const { return posicao_ + bloco_.size(); }
    bool Falhou() const { return falhou_; }
    void Poe(std::string_view s) {
        bloco_.append(s);
        if (bloco_.size() >= (1 << 16)) Esvazia();
    }
    bool Esvazia() {
        if (!falhou_ && !bloco_.empty() && !escreve_(bloco_)) falhou_ = true;
        posicao_ += bloco_.size();
        bloco_.clear();
        return !falhou_;
    }

  private:
    const EscritaJunta &escreve_;
    std::string bloco_;
    uint64_t posicao_ = 0;
    bool falhou_ = false;
};

// Writes `v` with its references through `novo` (0: the object is not
// copied, and the reference becomes null); a dictionary has each key once,
// the last occurrence's value (the one readers take) in the first one's
// place.
template <typename Renumera>
void EscreveValor(const Valor &v, const Renumera &novo, std::string &s) {
    switch (v.tipo) {
        case Valor::Tipo::Atomo:
        case Valor::Tipo::Nome:
            s += v.texto;
            return;
        case Valor::Tipo::Ref: {
            const long n = novo(v.ref);
            s += n > 0 ? std::to_string(n) + " 0 R" : "null";
            return;
        }
        case Valor::Tipo::Lista:
            s += '[';
            for (size_t i = 0; i < v.itens.size(); ++i) {
                if (i > 0) s += ' ';
                EscreveValor(v.itens[i], novo, s);
            }
            s += ']';
            return;
        case Valor::Tipo::Dicionario: {
            std::vector<std::string> chaves;
            chaves.reserve(v.itens.size() / 2);
            for (size_t i = 0; i + 1 < v.itens.size(); i += 2)
                chaves.push_back(NomeLido(v.itens[i].texto));
            // Per key, its last occurrence.
            std::unordered_map<std::string_view, size_t> ultimas;
            ultimas.reserve(chaves.size());
            for (size_t i = 0; i < chaves.size(); ++i)
                ultimas[chaves[i]] = i;
            std::unordered_set<std::string_view> escritas;
            escritas.reserve(chaves.size());
            s += "<<";
            for (size_t i = 0; i < chaves.size(); ++i) {
                if (!escritas.insert(chaves[i]).second) continue;
                const size_t ultima = ultimas[chaves[i]];
                s += ' ';
                s += v.itens[2 * i].texto;
                s += ' ';
                EscreveValor(v.itens[2 * ultima + 1], novo, s);
            }
            s += " >>";
            return;
        }
    }
}

// A text for the Info, as a PDF string: printable ASCII as a literal,
// anything else that is UTF-8 as UTF-16BE, other bytes as '?'.
std::string TextoPdf(std::string_view t) {
    bool ascii = true;
    for (const unsigned char c : t)
        if (c < 0x20 || c > 0x7e) ascii = false;
    if (ascii) {
        std::string s = "(";
        for (const char c : t) {
            if (c == '(' || c == ')' || c == '\\') s += '\\';
            s += c;
        }
        return s + ")";
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::string s = "<FEFF";
    auto unidade = [&](unsigned u) {
        for (int k = 12; k >= 0; k -= 4)
            s += kHex[(u >> k) & 0xf];
    };
    for (size_t i = 0; i < t.size();) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        unsigned cp = '?';
        size_t n = 1;
        if (c >= 0xc2 && c <= 0xf4) {
            n = c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
            cp = c & (0x3f >> (n - 1));
            bool ok = i + n <= t.size();
            for (size_t k = 1; ok && k < n; ++k) {
                const unsigned char d = static_cast<unsigned char>(t[i + k]);
                ok = (d & 0xc0) == 0x80;
                cp = (cp << 6) | (d & 0x3f);
            }
            if (!ok || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) ||
                cp < (n == 2   ? 0x80u
                      : n == 3 ? 0x800u
                               : 0x10000u)) {
                cp = '?';
                n = 1;
            }
        } else if (c < 0x80 && c >= 0x20) {
            cp = c;
        }
        if (cp >= 0x10000) {
            unidade(0xd800 + ((cp - 0x10000) >> 10));
            unidade(0xdc00 + ((cp - 0x10000) & 0x3ff));
        } else {
            unidade(cp);
        }
        i += n;
    }
    return s + ">";
}

std::string DataPdf() {
    // SOURCE_DATE_EPOCH, when set, makes the date of a build's PDFs fixed.
    std::time_t agora = std::time(nullptr);
    if (const char *e = std::getenv("SOURCE_DATE_EPOCH"); e != nullptr && *e != '\0') {
        char *fim = nullptr;
        const long long v = std::strtoll(e, &fim, 10);
        if (*fim == '\0' && v >= 0) agora = static_cast<std::time_t>(v);
    }
    std::tm tm{};
    gmtime_r(&agora, &tm);
    char d[32];
    std::strftime(d, sizeof d, "D:%Y%m%d%H%M%SZ", &tm);
    return d;
}

// A document of the joined PDF, for its outline entry.
struct DocumentoJuntado {
    long documento;
    long primeira;  // 0-based page
    long paginas;
    bool duplex;
};

// The layout of the page tree written: levels of nodes, the leaves holding
// the pages; node numbers from `base`, the root first.
struct Arvore {
    std::vector<long> nos;   // per level, leaves first: how many nodes
    std::vector<long> base;  // per level: the number of its first node
    long total = 0;

    void Monta(long paginas, long primeiro) {
        nos.clear();
        long n = paginas;
        do {
            n = (n + kRamos - 1) / kRamos;
            nos.push_back(n);
        } while (n > 1);
        base.assign(nos.size(), 0);
        long numero = primeiro;
        for (size_t nivel = nos.size(); nivel-- > 0;) {
            base[nivel] = numero;
            numero += nos[nivel];
        }
        total = numero - primeiro;
    }
    long Raiz() const { return base.back(); }
    long FolhaDa(long pagina) const { return base[0] + pagina / kRamos; }
};

class Juntador {
  public:
    Juntador(const OpcoesJunta &o, const EscritaJunta &escreve) : o_(o), saida_(escreve) {}

    bool Executa(const std::vector<ParteParaJuntar> &partes, ResultadoJunta &resultado,
                 std::string &erro) {
        if (!ConfereTodas(partes, erro)) return false;
        // Numbers: the catalog, the Info, the outline, the page tree, then
        // the parts' objects.
        const long documentos = static_cast<long>(documentos_.size());
        const long raiz_indice = documentos > 0 ? 3 : 0;
        arvore_.Monta(paginas_, 3 + (documentos > 0 ? 1 + documentos : 0));
        proximo_ = 3 + (documentos > 0 ? 1 + documentos : 0) + arvore_.total;
        posicoes_.reserve(static_cast<size_t>(proximo_ + objetos_));
        posicoes_.assign(static_cast<size_t>(proximo_), 0);
        paginas_novas_.reserve(static_cast<size_t>(paginas_));

        saida_.Poe("%PDF-" + versao_ + "\n%\xe2\xe3\xcf\xd3\n");
        for (const ParteParaJuntar &p : partes)
            if (!Copia(p, erro)) return false;
        EscreveArvore();
        EscreveIndice(raiz_indice);
        EscreveCatalogo(raiz_indice);
        EscreveTabela();
        if (!saida_.Esvazia()) return FalhaEscrita(erro);
        resultado.paginas = paginas_;
        resultado.documentos = documentos;
        return true;
    }

  private:
    bool FalhaEscrita(std::string &erro) {
        erro = "Erro na gravacao do PDF";
        return false;
    }

    bool Abre(const ParteParaJuntar &p, std::optional<Parte> &parte, std::string &erro) {
        struct stat st;
        if (p.fd < 0 || ::fstat(p.fd, &st) != 0) {
            erro = "Erro na leitura do arquivo [" + p.nome + "]";
            return false;
        }
        parte.emplace(p, static_cast<uint64_t>(st.st_size));
        if (!parte->LeEstrutura()) {
            erro = parte->Erro();
            return false;
        }
        return true;
    }

    // Every part's record, and that they belong together, before anything
    // is written.
    bool ConfereTodas(const std::vector<ParteParaJuntar> &partes, std::string &erro) {
        if (partes.empty()) {
            erro = "Erro: nenhuma parte para juntar";
            return false;
        }
        std::vector<RegistroParte> registros;
        for (const ParteParaJuntar &p : partes) {
            std::optional<Parte> parte;
            if (!Abre(p, parte, erro)) return false;
            RegistroParte r;
            if (p.registro != nullptr) {
                r = *p.registro;
            } else if (!parte->LeRegistro(r)) {
                erro = parte->Erro();
                return false;
            }
            if (parte->Versao() > versao_) versao_ = parte->Versao();
            registros.push_back(std::move(r));
            objetos_ += parte->Tabela().tamanho;
        }
        if (o_.confere_divisao && !ConfereDivisao(partes, registros, erro)) return false;
        for (size_t i = 0; i < registros.size(); ++i) {
            const RegistroParte &r = registros[i];
            const long lados = r.primeiro_lado == 0 && r.ultimo_lado == 0
                                   ? 0
                                   : r.ultimo_lado - r.primeiro_lado + 1;
            lados_.push_back(lados);
            for (const DocumentoDaParte &d : r.documentos) {
                if (!documentos_.empty() && documentos_.back().documento == d.documento) {
                    // A document cut between two parts.
                    if (documentos_.back().duplex != d.duplex) {
                        erro = "Erro: a parte [" + partes[i].nome + "] esta danificada (registro)";
                        return false;
                    }
                    documentos_.back().paginas += d.lados;
                } else {
                    if (!documentos_.empty() && d.documento < documentos_.back().documento) {
                        erro = "Erro: a parte [" + partes[i].nome + "] esta fora de ordem";
                        return false;
                    }
                    documentos_.push_back({d.documento, paginas_, d.lados, d.duplex});
                }
                paginas_ += d.lados;
            }
        }
        if (paginas_ == 0) {
            erro = "Erro: as partes nao tem nenhuma pagina";
            return false;
        }
        return true;
    }

    bool ConfereDivisao(const std::vector<ParteParaJuntar> &partes,
                        const std::vector<RegistroParte> &rs, std::string &erro) {
        const RegistroParte &a = rs[0];
        for (size_t i = 0; i < rs.size(); ++i) {
            const RegistroParte &r = rs[i];
            if (r.tamanho_fluxo != a.tamanho_fluxo || r.md5_fluxo != a.md5_fluxo ||
                r.total_lados != a.total_lados) {
                erro = "Erro: as partes [" + partes[0].nome + "] e [" + partes[i].nome +
                       "] nao sao do mesmo fluxo";
                return false;
            }
            if (r.n != a.n) {
                erro = "Erro: as partes [" + partes[0].nome + "] e [" + partes[i].nome +
                       "] nao sao da mesma divisao (" + std::to_string(a.n) + " e " +
                       std::to_string(r.n) + " partes)";
                return false;
            }
        }
        const int n = a.n;
        for (size_t i = 0; i < rs.size(); ++i) {
            const int esperada = static_cast<int>(i) + 1;
            const int k = rs[i].k;
            if (k == esperada) continue;
            const std::string qual = "[" + partes[i].nome + "] (parte " + std::to_string(k) +
                                     " de " + std::to_string(n) + ")";
            bool antes = false, depois = false;
            for (size_t j = 0; j < rs.size(); ++j) {
                if (j < i && rs[j].k == k) antes = true;
                if (j > i && rs[j].k == esperada) depois = true;
            }
            if (antes)
                erro = "Erro: a parte " + qual + " esta repetida";
            else if (esperada > n)
                erro = "Erro: parte a mais " + qual;
            else if (depois || k < esperada)
                erro = "Erro: a parte " + qual + " esta fora de ordem";
            else
                erro =
                    "Erro: falta a parte " + std::to_string(esperada) + " de " + std::to_string(n);
            return false;
        }
        if (static_cast<int>(rs.size()) < n) {
            erro =
                "Erro: falta a parte " + std::to_string(rs.size() + 1) + " de " + std::to_string(n);
            return false;
        }
        // Sides contiguous from the first to the last.
        long proximo = 1;
        for (size_t i = 0; i < rs.size(); ++i) {
            const RegistroParte &r = rs[i];
            if (r.primeiro_lado == 0 && r.ultimo_lado == 0) continue;
            if (r.primeiro_lado != proximo) {
                erro = "Erro: os lados da parte [" + partes[i].nome + "] nao seguem os da anterior";
                return false;
            }
            proximo = r.ultimo_lado + 1;
        }
        if (proximo != a.total_lados + 1) {
            erro = "Erro: as partes nao tem todos os lados do fluxo";
            return false;
        }
        return true;
    }

    // A part's objects into the output, renumbered.
    bool Copia(const ParteParaJuntar &p, std::string &erro) {
        std::optional<Parte> parte;
        if (!Abre(p, parte, erro)) return false;
        const long lados = lados_[indice_parte_++];
        // cairo gives a surface that drew nothing a blank page: a part of
        // no sides has one, and nothing of it is taken.
        if (lados == 0) return true;
        std::vector<uint32_t> paginas;
        if (!parte->LePaginas(paginas)) {
            erro = parte->Erro();
            return false;
        }
        if (static_cast<long>(paginas.size()) != lados) {
            erro = "Erro: a parte [" + p.nome + "] esta danificada (" + std::to_string(lados) +
                   " paginas no registro, " + std::to_string(paginas.size()) + " no arquivo)";
            return false;
        }
        const Xref &x = parte->Tabela();
        // Not copied: the catalog, the page tree's nodes, the Info; the
        // others take the next numbers in their order.
        std::vector<long> fora = parte->NosDaArvore();
        fora.push_back(x.raiz);
        if (x.info != 0) fora.push_back(x.info);
        fora.insert(fora.end(), x.livres.begin(), x.livres.end());
        std::sort(fora.begin(), fora.end());
        fora.erase(std::unique(fora.begin(), fora.end()), fora.end());
        const long base = proximo_;
        auto novo = [&](long antigo) -> long {
            if (antigo <= 0 || antigo >= x.tamanho) return 0;
            const auto it = std::lower_bound(fora.begin(), fora.end(), antigo);
            if (it != fora.end() && *it == antigo) return 0;
            return base + antigo - 1 - (it - fora.begin());
        };
        // Pages by number, to give each its parent.
        // (Numbers are below 2^30 and pages below 2^32.)
        std::vector<std::pair<uint32_t, uint32_t>> ordem;  // old number, page of the joined PDF
        ordem.reserve(paginas.size());
        for (size_t i = 0; i < paginas.size(); ++i)
            ordem.emplace_back(static_cast<uint32_t>(paginas[i]),
                               static_cast<uint32_t>(paginas_novas_.size() + i));
        std::sort(ordem.begin(), ordem.end());
        for (const long pagina : paginas)
            paginas_novas_.push_back(static_cast<uint32_t>(novo(pagina)));
        std::vector<uint32_t>().swap(paginas);

        std::string s;
        for (long antigo = 1; antigo < x.tamanho; ++antigo) {
            const long numero = novo(antigo);
            if (numero == 0) continue;
            Objeto o;
            if (!parte->LeObjeto(antigo, o)) {
                erro = parte->Erro();
                return false;
            }
            const auto pg =
                std::lower_bound(ordem.begin(), ordem.end(),
                                 std::pair<uint32_t, uint32_t>{static_cast<uint32_t>(antigo), 0});
            if (pg != ordem.end() && pg->first == antigo) PoePai(o.valor, pg->second);
            posicoes_.push_back(saida_.Posicao());
            s = std::to_string(numero) + " 0 obj\n";
            EscreveValor(o.valor, novo, s);
            if (!o.fluxo) {
                s += "\nendobj\n";
                saida_.Poe(s);
                continue;
            }
            s += "\nstream\n";
            saida_.Poe(s);
            bool escrita_falhou = false;
            const EscritaJunta poe = [this](std::string_view b) {
                saida_.Poe(b);
                return !saida_.Falhou();
            };
            if (!parte->CopiaFluxo(o, poe, escrita_falhou)) {
                if (escrita_falhou) return FalhaEscrita(erro);
                erro = parte->Erro();
                return false;
            }
            saida_.Poe("\nendstream\nendobj\n");
            if (saida_.Falhou()) return FalhaEscrita(erro);
        }
        proximo_ = base + x.tamanho - 1 - static_cast<long>(fora.size());
        if (static_cast<long>(posicoes_.size()) != proximo_) {
            erro = "Erro: a parte [" + p.nome + "] esta danificada (numeracao)";
            return false;
        }
        return !saida_.Falhou() || FalhaEscrita(erro);
    }

    // A page's /Parent becomes its leaf of the new tree (as a reference
    // already renumbered: a negative number marks it).
    void PoePai(Valor &pagina, long indice) {
        Valor pai;
        pai.tipo = Valor::Tipo::Atomo;
        pai.texto = std::to_string(arvore_.FolhaDa(indice)) + " 0 R";
        for (size_t i = 0; i + 1 < pagina.itens.size(); i += 2)
            if (NomeLido(pagina.itens[i].texto) == "Parent") {
                pagina.itens[i + 1] = pai;
                return;
            }
        Valor chave;
        chave.tipo = Valor::Tipo::Nome;
        chave.texto = "/Parent";
        pagina.itens.push_back(std::move(chave));
        pagina.itens.push_back(std::move(pai));
    }

    void EscreveObjeto(long numero, const std::string &corpo) {
        posicoes_[static_cast<size_t>(numero)] = saida_.Posicao();
        saida_.Poe(std::to_string(numero) + " 0 obj\n" + corpo + "\nendobj\n");
    }

    static std::string Ref(long n) { return std::to_string(n) + " 0 R"; }

    void EscreveArvore() {
        const size_t niveis = arvore_.nos.size();
        for (size_t nivel = niveis; nivel-- > 0;) {
            const long abaixo = nivel == 0 ? paginas_ : arvore_.nos[nivel - 1];
            long cobertas = kRamos;
            for (size_t k = 0; k < nivel; ++k)
                cobertas *= kRamos;
            for (long i = 0; i < arvore_.nos[nivel]; ++i) {
                std::string s = "<< /Type /Pages";
                if (nivel + 1 < niveis)
                    s += " /Parent " + Ref(arvore_.base[nivel + 1] + i / kRamos);
                s += " /Kids [";
                const long ate = std::min(abaixo, (i + 1) * kRamos);
                for (long f = i * kRamos; f < ate; ++f) {
                    s += f == i * kRamos ? "" : " ";
                    s += Ref(nivel == 0 ? paginas_novas_[static_cast<size_t>(f)]
                                        : arvore_.base[nivel - 1] + f);
                }
                const long contagem = std::min(paginas_, (i + 1) * cobertas) - i * cobertas;
                s += "] /Count " + std::to_string(contagem) + " >>";
                EscreveObjeto(arvore_.base[nivel] + i, s);
            }
        }
    }

    void EscreveIndice(long raiz) {
        if (raiz == 0) return;
        const long n = static_cast<long>(documentos_.size());
        EscreveObjeto(raiz, "<< /Type /Outlines /First " + Ref(raiz + 1) + " /Last " +
                                Ref(raiz + n) + " /Count " + std::to_string(n) + " >>");
        for (long i = 0; i < n; ++i) {
            const DocumentoJuntado &d = documentos_[static_cast<size_t>(i)];
            std::string titulo = "Documento " + std::to_string(d.documento) + ", ";
            titulo += d.paginas == 1 ? "pagina " + std::to_string(d.primeira + 1)
                                     : "paginas " + std::to_string(d.primeira + 1) + "-" +
                                           std::to_string(d.primeira + d.paginas);
            std::string s = "<< /Title " + TextoPdf(titulo) + " /Parent " + Ref(raiz);
            if (i > 0) s += " /Prev " + Ref(raiz + i);
            if (i + 1 < n) s += " /Next " + Ref(raiz + i + 2);
            s += " /Dest [" + Ref(paginas_novas_[static_cast<size_t>(d.primeira)]) +
                 " /XYZ null null null] >>";
            EscreveObjeto(raiz + 1 + i, s);
        }
    }

    void EscreveCatalogo(long indice) {
        std::string s = "<< /Type /Catalog /Pages " + Ref(arvore_.Raiz());
        if (indice != 0) s += " /Outlines " + Ref(indice);
        // One preference for the whole file: duplex only when every
        // document asked for it, so that no page of a one-sided document
        // is printed on the back of another.
        const bool duplex = std::all_of(documentos_.begin(), documentos_.end(),
                                        [](const DocumentoJuntado &d) { return d.duplex; });
        if (duplex) s += " /ViewerPreferences << /Duplex /DuplexFlipLongEdge >>";
        EscreveObjeto(1, s + " >>");
        const std::string versao = "folimar-pdf " FOLIMAR_VERSAO;
        EscreveObjeto(2, "<< /Title " + TextoPdf(o_.titulo) + " /Producer " +
                             TextoPdf(versao + " (cairo " + cairo_version_string() + ")") +
                             " /Creator " + TextoPdf(versao) + " /CreationDate (" + DataPdf() +
                             ") >>");
    }

    void EscreveTabela() {
        const uint64_t inicio = saida_.Posicao();
        std::string s = "xref\n0 " + std::to_string(posicoes_.size()) + "\n0000000000 65535 f \n";
        char linha[32];
        for (size_t i = 1; i < posicoes_.size(); ++i) {
            std::snprintf(linha, sizeof linha, "%010llu 00000 n \n",
                          static_cast<unsigned long long>(posicoes_[i]));
            s += linha;
            if (s.size() >= (1 << 16)) {
                saida_.Poe(s);
                s.clear();
            }
        }
        s += "trailer\n<< /Size " + std::to_string(posicoes_.size()) + " /Root " + Ref(1) +
             " /Info " + Ref(2) + " >>\nstartxref\n" + std::to_string(inicio) + "\n%%EOF\n";
        saida_.Poe(s);
    }

    const OpcoesJunta &o_;
    Saida saida_;
    std::string versao_ = "1.0";
    std::vector<long> lados_;  // per part
    size_t indice_parte_ = 0;
    std::vector<DocumentoJuntado> documentos_;
    long paginas_ = 0;
    Arvore arvore_;
    long proximo_ = 0;
    std::vector<uint64_t> posicoes_;  // per new number
    long objetos_ = 0;                // of all parts, at most
    std::vector<uint32_t> paginas_novas_;
};

}  // namespace

bool Junta(const std::vector<ParteParaJuntar> &partes, const OpcoesJunta &opcoes,
           const EscritaJunta &escreve, ResultadoJunta &resultado, std::string &erro) {
    Juntador j(opcoes, escreve);
    return j.Executa(partes, resultado, erro);
}

std::string TituloDoPdf(const std::string &destino) {
    if (destino == "-" || destino.empty()) return "folimar-pdf";
    const size_t barra = destino.rfind('/');
    std::string nome = barra == std::string::npos ? destino : destino.substr(barra + 1);
    if (nome.size() > 4) {
        std::string fim = nome.substr(nome.size() - 4);
        std::transform(fim.begin(), fim.end(), fim.begin(), ::tolower);
        if (fim == ".pdf") nome.resize(nome.size() - 4);
    }
    return nome.empty() ? "folimar-pdf" : nome;
}
