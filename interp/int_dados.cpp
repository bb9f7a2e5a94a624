// The page-file reader: pages, sections and captured variables.
//
// One file position serves every section of a page. A section remembers where
// its next line starts, so only its first read on a page searches for the
// header; the search itself starts wherever the last read left the file. The
// line that ends a section (one that begins with a full stop) is never taken
// by that section's reads.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "base/diag.h"
#include "base/inteiro.h"
#include "base/leitor.h"
#include "interp/int.h"
#include "interp/int_priv.h"
#include "interp/trecho.h"

namespace {

using Slot = LeitorDeDados::Slot;
using Indice = LeitorDeDados::Indice;
constexpr size_t kReservaMaxima = 1 << 12;
constexpr size_t kVarsSemIndice = 16;

size_t Espalha(const char *p, size_t n) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (size_t i = 0; i < n; ++i)
        h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
    return static_cast<size_t>(h ^ (h >> 29));
}

// The slot of the key `chave` of `tamanho` bytes and hash `h`: the entry that
// has it, or the free slot where it would go.
Slot &Procura(Indice &i, size_t tamanho, const char *chave, size_t h) {
    const size_t mascara = i.slots.size() - 1;
    for (size_t k = h & mascara;; k = (k + 1) & mascara) {
        Slot &s = i.slots[k];
        if (s.texto == nullptr || (s.espalhado == h && std::memcmp(s.texto, chave, tamanho) == 0))
            return s;
    }
}

void Insere(Indice &i, size_t tamanho, const char *texto) {
    if (2 * (i.usados + 1) > i.slots.size()) {
        std::vector<Slot> antigos(std::max<size_t>(64, 2 * i.slots.size()), Slot{nullptr, 0});
        antigos.swap(i.slots);
        const size_t mascara = i.slots.size() - 1;
        for (const Slot &s : antigos) {
            if (s.texto == nullptr) continue;
            size_t k = s.espalhado & mascara;
            while (i.slots[k].texto != nullptr)
                k = (k + 1) & mascara;
            i.slots[k] = s;
        }
    }
    const size_t h = Espalha(texto, tamanho);
    Slot &s = Procura(i, tamanho, texto, h);
    if (s.texto == nullptr) {
        s = Slot{texto, h};
        ++i.usados;
    }
}

void EsqueceIndices(LeitorDeDados &d) {
    for (Indice &i : d.indices) {
        if (!i.feito) continue;
        i.feito = false;
        i.inseridas = 0;
        i.usados = 0;
        std::fill(i.slots.begin(), i.slots.end(), Slot{nullptr, 0});
    }
}

// The entry for `nome` (at most kNomeVar bytes), or null.
const char *ProcuraNoIndice(LeitorDeDados &d, std::string_view nome) {
    Indice &i = d.indices[nome.size()];
    i.feito = true;
    // The name field has kNomeVar bytes, so every entry has the key.
    for (; i.inseridas < d.num_vars; ++i.inseridas)
        Insere(i, nome.size(), d.vars[i.inseridas].c_str());
    if (i.slots.empty()) return nullptr;
    return Procura(i, nome.size(), nome.data(), Espalha(nome.data(), nome.size())).texto;
}

void EsqueceVars(LeitorDeDados &d) {
    EsqueceIndices(d);
    d.num_vars = 0;
    if (d.vars.size() > kReservaMaxima) d.vars.resize(kReservaMaxima);
}

// A new entry, for its text to be written in: the room of an earlier page's
// entry when there is one.
std::string &NovaVar(LeitorDeDados &d) {
    if (d.num_vars == d.vars.size()) d.vars.emplace_back();
    return d.vars[d.num_vars++];
}

void EsqueceSecoesEVars(LeitorDeDados &d) {
    for (long &s : d.secoes)
        s = 0;
    EsqueceVars(d);
}

long Posicao(const LeitorDeDados &d) {
    return static_cast<long>(PosicaoLeitor(d.arquivo));
}

// Moves to `offset`; 0, or -1 when the file cannot be moved there.
int Move(LeitorDeDados &d, long offset) {
    return MoveLeitor(d.arquivo, offset);
}

// The next byte, or EOF (a read error counts as the end).
int Le(LeitorDeDados &d) {
    return ByteLeitor(d.arquivo);
}

// Takes `fd` as the page file and measures it.
int Assume(LeitorDeDados &d, int fd) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return EISDIR;
    }
    // Read from its start, whatever a descriptor handed in has read already.
    ::lseek(fd, 0, SEEK_SET);
    AbreLeitor(d.arquivo, fd, true);
    // A file that cannot be repositioned has no size; its reads still work.
    d.tamarq = static_cast<long>(TamanhoLeitor(d.arquivo));
    return 0;
}

// The line, piece or page end at hand, byte by byte.
int LeLinhaPorByte(LeitorDeDados &d, char *linha, int n) {
    for (;;) {
        int c = Le(d);
        if (c == EOF) {
            d.fimarq = 1;
            linha[n] = '\0';
            d.tamanho_lido = static_cast<size_t>(n);
            return 1;
        }
        if (c == '\r') continue;
        if (c == '\f' || (c == ':' && n == 0)) {
            // The byte after a page end belongs to the page end: for a
            // page-break line it is the line feed.
            d.fimpag = 1;
            Le(d);
            linha[n] = '\0';
            d.tamanho_lido = static_cast<size_t>(n);
            if (Posicao(d) == d.tamarq) {
                d.fimarq = 1;
                return 1;
            }
            return 0;
        }
        if (c == '\n') {
            linha[n] = '\0';
            d.tamanho_lido = static_cast<size_t>(n);
            return 0;
        }
        linha[n++] = static_cast<char>(c);
        if (n == kLinhaDados) {
            linha[n] = '\0';
            d.tamanho_lido = static_cast<size_t>(n);
            return 0;
        }
    }
}

int LeLinha(LeitorDeDados &d, char *linha) {
    linha[0] = '\0';
    d.tamanho_lido = 0;
    if (!LeitorAberto(d.arquivo)) {
        d.fimarq = 1;
        return 1;
    }
    // The usual line lies whole in the buffer and holds neither a carriage
    // return nor a page end: it is found and copied in one go. Anything else
    // is read byte by byte.
    if (const std::string_view j = JanelaLeitor(d.arquivo); !j.empty() && j[0] != ':') {
        const char *inicio = j.data();
        const size_t janela = std::min(j.size(), static_cast<size_t>(kLinhaDados));
        const size_t n = FimDeTrecho(inicio, janela);
        const bool fim_de_linha = n < janela && inicio[n] == '\n';
        if (fim_de_linha || n == static_cast<size_t>(kLinhaDados)) {
            std::memcpy(linha, inicio, n);
            linha[n] = '\0';
            d.tamanho_lido = n;
            AvancaLeitor(d.arquivo, n + (fim_de_linha ? 1 : 0));
            return 0;
        }
    }
    return LeLinhaPorByte(d, linha, 0);
}

// A read of a numbered section that found no line (its header not on the
// page, or its lines run into the page end) takes nothing from the page: the
// file goes back to where it stood before the read and the page-end flags are
// cleared, so that the reads of the other sections go on. The section is used
// up for this page. The end of the file, met on the way, is remembered: the
// page loop then knows there is no page after this one, as it did when the
// read left the flag set.
LidoDaSecao Desfaz(LeitorDeDados &d, long antes, long &posicao, LidoDaSecao lido) {
    if (d.fimarq) d.fim_do_arquivo_visto = true;
    d.fimpag = 0;
    d.fimarq = 0;
    Move(d, antes);
    posicao = -1;
    return lido;
}

LidoDaSecao LeSecao(LeitorDeDados &d, int secao, std::string &campo, bool bruto) {
    campo.clear();
    if (!LeitorAberto(d.arquivo) || secao > kSecoes || d.fimarq || d.fimpag)
        return LidoDaSecao::Nada;
    char linha[kLinhaDados + 1];
    const long antes = Posicao(d);
    bool achado_agora = false;
    if (secao >= 1) {
        long &posicao = d.secoes[secao - 1];
        if (posicao == -1) return LidoDaSecao::Nada;
        if (posicao != 0) {
            Move(d, posicao);
        } else {
            char cabecalho[32];
            int n = std::snprintf(cabecalho, sizeof cabecalho, ".secao %d", secao);
            // The search stops at the page end: a section missing from this
            // page must not be taken from the next one.
            for (;;) {
                if (LeLinha(d, linha) == 1 || d.fimpag)
                    return Desfaz(d, antes, posicao, LidoDaSecao::SemCabecalho);
                if (std::strncmp(linha, cabecalho, static_cast<size_t>(n)) == 0) break;
            }
            posicao = Posicao(d);
            achado_agora = true;
        }
    }
    const long inicio = Posicao(d);
    LeLinha(d, linha);
    if (d.fimpag || d.fimarq) {
        // Section 0 reads on to the page end, and the next page starts there.
        if (secao < 1) return LidoDaSecao::FimDaPagina;
        return Desfaz(d, antes, d.secoes[secao - 1],
                      achado_agora ? LidoDaSecao::Vazia : LidoDaSecao::FimDaPagina);
    }
    if (secao >= 1) {
        // A line that begins with a full stop ends the section and is left
        // unread: it is the next section's header as a rule, and a table
        // shorter than the reads of its rows must not take it from the search
        // for that section later on the page.
        if (linha[0] == '.') {
            d.secoes[secao - 1] = -1;
            Move(d, inicio);
            return LidoDaSecao::Ponto;
        }
        d.secoes[secao - 1] = Posicao(d);
    }
    // A NUL byte is a control byte like the others: the line goes on after
    // it, and the document holds it as a blank. A signature digests the line
    // as read.
    // A NUL is rare: memchr tells whether the line holds one before it is
    // walked byte by byte (that walk was 7 % of a conversion's instructions).
    campo.assign(linha, d.tamanho_lido);
    if (!bruto && std::memchr(campo.data(), '\0', campo.size()) != nullptr)
        std::replace(campo.begin(), campo.end(), '\0', ' ');
    return LidoDaSecao::Linha;
}

}  // namespace

int AbreDados(Interpretador &in, const char *caminho) {
    FechaLeitor(in.dados.arquivo);
    int fd = ::open(caminho, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno != 0 ? errno : EIO;
    return Assume(in.dados, fd);
}

int AbreDadosDescritor(Interpretador &in, int descritor) {
    FechaLeitor(in.dados.arquivo);
    int fd = ::fcntl(descritor, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return errno != 0 ? errno : EIO;
    return Assume(in.dados, fd);
}

int ErroNaLeituraDosDados(const Interpretador &in) {
    return ErroLeitor(in.dados.arquivo);
}

void FechaDados(Interpretador &in) {
    FechaLeitor(in.dados.arquivo);
    EsqueceVars(in.dados);
}

namespace {

// What a page is read again from: no section found yet, no variables, and
// neither its end nor the file's seen.
void RecomecaPagina(LeitorDeDados &d) {
    EsqueceSecoesEVars(d);
    d.fim_do_arquivo_visto = false;
    d.fimarq = 0;
    d.fimpag = 0;
}

}  // namespace

void ZeraLeitor(Interpretador &in) {
    RecomecaPagina(in.dados);
    in.dados.pag = 0;
}

int readline(Interpretador &in, char *linha) {
    return LeLinha(in.dados, linha);
}

int RepetePagina(Interpretador &in) {
    LeitorDeDados &d = in.dados;
    RecomecaPagina(d);
    if (!LeitorAberto(d.arquivo)) return 0;
    return Move(d, d.pag);
}

int PrimeiraPagina(Interpretador &in) {
    in.dados.pag = 0;
    return RepetePagina(in);
}

int ProximaPagina(Interpretador &in) {
    LeitorDeDados &d = in.dados;
    EsqueceSecoesEVars(d);
    const bool fim_visto = d.fim_do_arquivo_visto;
    d.fim_do_arquivo_visto = false;
    if (!LeitorAberto(d.arquivo) || d.fimarq || fim_visto) return -1;
    LogDbg("PROXIMA PAGINA\n");
    // When the page was read up to its end the file already stands where the
    // next page begins.
    if (!d.fimpag) {
        char linha[kLinhaDados + 1];
        while (!d.fimpag) {
            if (LeLinha(d, linha) == 1) return -1;
        }
    }
    d.pag = Posicao(d);
    d.fimpag = 0;
    LogDbg("PAGINA %lu\n", static_cast<unsigned long>(d.pag));
    return 0;
}

long InicioDaPagina(const Interpretador &in) {
    return in.dados.pag;
}

long PosicaoDados(const Interpretador &in) {
    return LeitorAberto(in.dados.arquivo) ? Posicao(in.dados) : 0;
}

bool PaginaLida(const Interpretador &in) {
    return in.dados.fimpag || in.dados.fimarq;
}

long EstadoDaSecao(const Interpretador &in, int secao) {
    return in.dados.secoes[secao - 1];
}

LidoDaSecao LeDados(Interpretador &in, int secao, std::string &campo, bool bruto) {
    return LeSecao(in.dados, secao, campo, bruto);
}

void SeparaCaptura(std::string_view token, std::string_view &nome, int &inicio, int &tamanho) {
    nome = token;
    std::string_view ini;
    std::string_view tam;
    if (size_t p = token.find(':'); p != std::string_view::npos) {
        nome = token.substr(0, p);
        std::string_view resto = token.substr(p + 1);
        if (size_t q = resto.find(':'); q != std::string_view::npos) {
            ini = resto.substr(0, q);
            tam = resto.substr(q + 1);
        } else {
            ini = resto;
        }
    }
    if (nome.size() > kNomeVar) nome = nome.substr(0, kNomeVar);
    inicio = LeInteiro(ini);
    tamanho = LeInteiro(tam);
}

void IncluiVar(Interpretador &in, std::string_view linha, std::string_view nome, int inicio,
               int tamanho) {
    std::string &entrada = NovaVar(in.dados);
    entrada.assign(nome);
    entrada.resize(kNomeVar, ' ');
    if (inicio >= 1 && tamanho >= 1 && static_cast<size_t>(inicio) <= linha.size()) {
        entrada += linha.substr(static_cast<size_t>(inicio) - 1, static_cast<size_t>(tamanho));
    }
}

void SetaVar(Interpretador &in, std::string_view linha, std::string_view captura) {
    std::string_view nome;
    int inicio;
    int tamanho;
    SeparaCaptura(captura, nome, inicio, tamanho);
    IncluiVar(in, linha, nome, inicio, tamanho);
}

bool LeVar(Interpretador &in, std::string_view nome, std::string &valor) {
    LeitorDeDados &d = in.dados;
    valor.clear();
    if (nome.size() > kNomeVar) nome = nome.substr(0, kNomeVar);
    if (d.num_vars > kVarsSemIndice) {
        const char *entrada = ProcuraNoIndice(d, nome);
        if (entrada == nullptr) return false;
        valor = entrada + kNomeVar;
        return true;
    }
    const auto fim = d.vars.begin() + static_cast<std::ptrdiff_t>(d.num_vars);
    for (auto e = d.vars.begin(); e != fim; ++e) {
        const char *v = e->c_str();
        // The first character settles most entries without a call.
        if (nome.empty() || (v[0] == nome[0] && std::strncmp(v, nome.data(), nome.size()) == 0)) {
            valor = v + kNomeVar;
            return true;
        }
    }
    return false;
}

long ContaLinhasDaSecao(Interpretador &in, int secao, long limite) {
    LeitorDeDados &d = in.dados;
    if (!LeitorAberto(d.arquivo) || secao > kSecoes) return 0;
    // Everything a read changes, put back after the count.
    const long antes = Posicao(d);
    const long posicao = secao >= 1 ? d.secoes[secao - 1] : 0;
    const int fp = d.fimpag, fa = d.fimarq;
    const bool fim_visto = d.fim_do_arquivo_visto;
    std::string campo;
    long n = 0;
    while (n < limite && LeSecao(d, secao, campo, false) == LidoDaSecao::Linha)
        ++n;
    Move(d, antes);
    if (secao >= 1) d.secoes[secao - 1] = posicao;
    d.fimpag = fp;
    d.fimarq = fa;
    d.fim_do_arquivo_visto = fim_visto;
    return n;
}

size_t NumeroDeVars(const Interpretador &in) {
    return in.dados.num_vars;
}

std::string_view Var(const Interpretador &in, size_t i) {
    return in.dados.vars[i];
}

std::string ValorDaVariavel(Interpretador &in, std::string_view nome) {
    std::string valor;
    LeVar(in, nome, valor);
    return valor;
}
