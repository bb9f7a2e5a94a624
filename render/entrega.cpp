/*
 * Decides which bills share a PDF, what each file is called, and what the index says of it. A
 * pattern is split and checked once, then ComecaConta is fed the bills in stream order and keeps
 * in Nomeacao the bill at hand plus the names and keys already used, so its answers depend on
 * every earlier call. New names pass through ChaveNoNome and Expande. Once a file is written,
 * ResumoDoArquivo measures it, LinhaDoIndice turns the facts into a line, and GravaIndice writes
 * the lines under their header.
 */
#include "render/entrega.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <memory>

#include "base/lugar.h"
#include "page/chave.h"
#include "render/opcoes.h"
#include "render/pdf/arquivo_pdf.h"

namespace {

// Bytes of a file name's pattern other than its conversions: with a cut
// key, its hash and a suffix, a name stays well inside the 255 bytes a
// folder takes, and the run's temporary names beside it too.
constexpr size_t kModeloLiteral = 64;

constexpr char kHex[] = "0123456789abcdef";

// High half of the byte first, two digits each: 0x0a gives "0a".
std::string Hex(const unsigned char *b, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += kHex[b[i] >> 4];
        s += kHex[b[i] & 15];
    }
    return s;
}

std::string Sha256(std::string_view bytes) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr);
    return Hex(d, n);
}

// Only A to Z change, whatever the locale; the other bytes, accented letters included, stay as
// they are.
std::string Minusculas(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Fills in the pattern: "c-%k-%d-%n.pdf" with key A, document 2 and bill 3 gives "c-A-2-3.pdf".
// The default case copies the byte after the "%", which is how "%%" becomes one "%".
std::string Expande(const ModeloEntrega &m, const std::string &chave, int documento, long conta) {
    std::string s;
    for (size_t i = 0; i < m.arquivo.size(); ++i) {
        const char c = m.arquivo[i];
        if (c != '%' || i + 1 >= m.arquivo.size()) {
            s += c;
            continue;
        }
        switch (m.arquivo[++i]) {
            case 'k':
                s += chave;
                break;
            case 'd':
                s += std::to_string(documento);
                break;
            case 'n':
                s += std::to_string(conta);
                break;
            default:
                s += m.arquivo[i];
        }
    }
    return s;
}

bool Utf8Valido(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the sequence's length: 110 for 2, 1110 for 3, 11110 for 4.
        // A stray continuation byte gives 0 and is refused.
        const size_t n = c < 0x80         ? 1
                         : (c >> 5) == 6  ? 2
                         : (c >> 4) == 14 ? 3
                         : (c >> 3) == 30 ? 4
                                          : 0;
        // A sequence cut short by the end of the text is refused here, before the loop below could
        // read past it.
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

// The stream's texts are ISO-8859-1; the index is UTF-8.
std::string Utf8DeLatin1(std::string_view s) {
    std::string r;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            r += ch;
        } else {
            // The top two bits go into the first byte and the low six into the second: 0xe3
            // becomes 0xc3 0xa3.
            r += static_cast<char>(0xc0 | (c >> 6));
            r += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return r;
}

// Appends one CSV field. The first pass only decides on quotes; inside them a quote is doubled, so
// that a reader can tell it from the closing one.
void Campo(std::string &linha, std::string_view v) {
    bool aspas = false;
    for (char ch : v) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ',' || c == '"' || c < 0x20 || c == 0x7f) aspas = true;
    }
    if (!aspas) {
        linha += v;
        return;
    }
    linha += '"';
    for (char c : v) {
        if (c == '"') linha += '"';
        linha += c;
    }
    linha += '"';
}

}  // namespace

bool LeModeloEntrega(const std::string &modelo, ModeloEntrega &m, std::string &erro) {
    const size_t barra = modelo.rfind('/');
    // A slash at position 0 is the root folder, which substr(0, 0) would leave empty.
    m.pasta = barra == std::string::npos ? "." : barra == 0 ? "/" : modelo.substr(0, barra);
    m.arquivo = barra == std::string::npos ? modelo : modelo.substr(barra + 1);
    bool chave_ou_conta = false;
    size_t literal = 0;
    for (size_t i = 0; i < m.arquivo.size(); ++i) {
        if (m.arquivo[i] != '%') {
            ++literal;
            continue;
        }
        // A "%" at the very end gets '\0' here and so fails the check below.
        const char c = i + 1 < m.arquivo.size() ? m.arquivo[i + 1] : '\0';
        if (c != 'k' && c != 'd' && c != 'n' && c != '%') {
            erro = "Erro: modelo de --per-key com uma conversao que nao e %k, %d, %n nem %% [" +
                   modelo + "]";
            return false;
        }
        // %d alone does not count, as all the bills of a document would want the same name.
        if (c == 'k' || c == 'n') chave_ou_conta = true;
        // Steps over the conversion's letter, so that "%%k" is read as "%%" and a plain k, not as
        // a %k.
        ++i;
    }
    if (!chave_ou_conta) {
        erro = "Erro: modelo de --per-key sem %k nem %n no nome do arquivo [" + modelo + "]";
        return false;
    }
    if (literal > kModeloLiteral) {
        erro = "Erro: modelo de --per-key com um nome de arquivo longo demais (mais de " +
               std::to_string(kModeloLiteral) + " bytes alem das conversoes) [" + modelo + "]";
        return false;
    }
    return true;
}

std::string ChaveNoNome(std::string_view chave) {
    if (chave.empty()) return "sem-chave";
    std::string s;
    for (size_t i = 0; i < chave.size(); ++i) {
        const auto c = static_cast<unsigned char>(chave[i]);
        // A dot is escaped only in first place: ".." becomes "%2E.".
        if (ByteLivreDaChave(c) && !(i == 0 && c == '.')) {
            s += static_cast<char>(c);
        } else {
            s += '%';
            s += static_cast<char>(std::toupper(kHex[c >> 4]));
            s += static_cast<char>(std::toupper(kHex[c & 15]));
        }
    }
    if (s.size() > kChaveNoNome) {
        // With a cut at 100, a "%" at index 99 drops one byte and one at index 98 drops two, so
        // the escape goes whole.
        size_t corte = kChaveNoNome;
        // Not inside a %XX.
        if (s[corte - 1] == '%')
            corte -= 1;
        else if (s[corte - 2] == '%')
            corte -= 2;
        s.resize(corte);
        s += '~';
        // The hash is of the whole original key, so long keys that differ only past the cut still
        // get different names.
        s += Sha256(chave).substr(0, 16);
    }
    return s;
}

Nomeacao NomeacaoDaExecucao(const Opcoes &o) {
    Nomeacao n;
    std::string erro;
    LeModeloEntrega(o.por_chave, n.modelo, erro);
    n.unicas = o.chaves_unicas;
    const size_t barra = o.indice.rfind('/');
    const std::string pasta = barra == std::string::npos ? "." : o.indice.substr(0, barra);
    // Taken in advance, so that a bill wanting the index's name gets a suffix. With no slash, npos
    // + 1 wraps to 0 and the whole of `indice` is the name.
    if (pasta == n.modelo.pasta) n.nomes.insert(Minusculas(o.indice.substr(barra + 1)));
    return n;
}

InicioDeConta ComecaConta(Nomeacao &n, int documento, bool tem_chave, std::string_view chave) {
    InicioDeConta r;
    // Counts bills that share a file too, so %n can skip: two bills in one file and then a new
    // file give 1 and 3.
    ++n.contas;
    // Compared before the fields below take the new bill's values. Bills without a key never
    // continue a file.
    const bool segue =
        n.arquivos > 0 && documento == n.documento && tem_chave && n.tem_chave && chave == n.chave;
    n.documento = documento;
    n.tem_chave = tem_chave;
    n.chave.assign(chave);
    if (segue) return r;
    ++n.arquivos;
    r.arquivo_novo = true;
    const std::string mostrada = ChaveMostrada(chave);
    // A key is recorded only when there is one, so keyless bills never count as repeated.
    const bool repetida = tem_chave && !n.chaves.insert(std::string(chave)).second;
    if (repetida && n.unicas) {
        r.erro = "Erro: conta " + mostrada + " repetida fora de sequencia (--unique-keys)";
        return r;
    }
    const std::string base = ChaveNoNome(chave);
    r.nome = Expande(n.modelo, base, documento, n.contas);
    // insert() both tests and reserves the name. The suffix joins the key, not the end of the
    // name: with A.pdf and A~2.pdf taken, key "a" gets "a~3.pdf".
    for (long sufixo = 2; !n.nomes.insert(Minusculas(r.nome)).second; ++sufixo)
        r.nome = Expande(n.modelo, base + "~" + std::to_string(sufixo), documento, n.contas);
    // A repeated key explains its own suffix; the other warning is for a first-time key whose
    // plain name was taken.
    if (repetida)
        r.aviso = "conta " + mostrada + " repetida fora de sequencia: gravada tambem em " + r.nome;
    else if (r.nome != Expande(n.modelo, base, documento, n.contas))
        r.aviso = "o nome da conta " + mostrada +
                  " ja foi usado (sem distinguir maiusculas de minusculas): gravada em " + r.nome;
    return r;
}

std::string CabecalhoDoIndice() {
    return "arquivo,chave,documento,primeiro_lado,ultimo_lado,lados,bytes,sha256,avisos,"
           "primeiro_aviso\n";
}

std::string LinhaDoIndice(const EntradaDoIndice &e) {
    std::string l;
    Campo(l, e.arquivo);
    l += ',';
    Campo(l, Utf8DeLatin1(e.chave));
    // Both ends count: sides 3 to 4 are 2 sides.
    l += ',' + std::to_string(e.documento) + ',' + std::to_string(e.primeiro_lado) + ',' +
         std::to_string(e.ultimo_lado) + ',' + std::to_string(e.ultimo_lado - e.primeiro_lado + 1) +
         ',' + std::to_string(e.bytes) + ',' + e.sha256 + ',' + std::to_string(e.avisos) + ',';
    // The key is always converted, but a warning only when it is not UTF-8 already, or its accents
    // would be encoded twice.
    Campo(l, Utf8Valido(e.primeiro_aviso) ? e.primeiro_aviso : Utf8DeLatin1(e.primeiro_aviso));
    l += '\n';
    return l;
}

bool GravaIndice(const std::string &caminho, const std::string &linhas, std::string &erro) {
    ArquivoPdf f;
    if (!AbreArquivoPdf(f, caminho, erro)) return false;
    // A failed write is only marked in `f`; FechaPdf still runs and gives the result.
    if (!EscreveArquivoPdf(f, CabecalhoDoIndice()) || !EscreveArquivoPdf(f, linhas))
        f.falhou = true;
    return FechaPdf(f, erro);
}

bool ResumoDoArquivo(int pasta_fd, const std::string &nome, long &bytes, std::string &sha256) {
    const int fd = ::openat(pasta_fd, nome.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // Freed on every way out of the function.
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX *)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = md && EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) == 1;
    bytes = 0;
    char bloco[1 << 16];
    while (ok) {
        const ssize_t n = ::read(fd, bloco, sizeof bloco);
        if (n < 0 && errno == EINTR) continue;
        // An error ends the loop with `ok` false, the file's end with `ok` still true. `sha256` is
        // set only in the second case, while `bytes` may hold a partial count.
        if (n < 0) ok = false;
        if (n <= 0) break;
        EVP_DigestUpdate(md.get(), bloco, static_cast<size_t>(n));
        bytes += n;
    }
    ::close(fd);
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (ok) ok = EVP_DigestFinal_ex(md.get(), d, &n) == 1;
    if (ok) sha256 = Hex(d, n);
    return ok;
}
