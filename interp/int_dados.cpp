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

long tamarq = 0;
long pag = 0;
int fimpag = 0;
int fimarq = 0;
long secoes[kSecoes] = {};

namespace {

// The page file, read through a reader of this module's own: the reader asks
// for its position after every line and moves back to saved positions all the
// time, and both are plain arithmetic as long as the position lies in the
// buffer, where a stdio stream would ask the system each time.
Leitor dad;

// The variables captured on the current page, "%-20s%s" entries in the
// order of capture: the first `num_vars` of `vars`. The entries of earlier
// pages are kept, their room with them, for the pages to come (a few
// thousand at most): every page captures its variables anew, and an
// allocation and a free for each entry were a good part of a capture. A
// deque, so that an entry stays where it is while the page's others are
// appended (the index below points at their texts).
// What the reads of the current page met that the flags no longer show.
struct MemoriaDaPagina {
    // A read of a section ran into the end of the file and was undone.
    bool fim_do_arquivo_visto = false;
};
MemoriaDaPagina memoria_pagina;

std::deque<std::string> vars;
size_t num_vars = 0;
constexpr size_t kReservaMaxima = 1 << 12;

// The variables of a page by name. LeVar takes the first entry whose name
// field begins with the name asked for, compared over that name's length, so
// one table per length asked for: the table of length L holds, for every
// L-byte prefix of a name field, the first entry that has it. A table is made
// on the first lookup of its length and brought up to date at every later
// one, with the entries captured since; a page with a few variables is
// scanned instead. Without it, a page of N captures and N lookups took time
// in N squared.
// Open addressing over entry texts, the key being the first `tamanho` bytes
// of an entry: no allocation per entry, and the slots are kept from page to
// page. Each slot keeps the key's hash, so a probe compares bytes only when
// the hashes agree, and growing the table hashes nothing again.
struct Slot {
    const char *texto;  // null: free
    size_t espalhado;
};
struct Indice {
    bool feito = false;
    size_t inseridas = 0;  // entries in the table: the first of the page's
    size_t usados = 0;
    std::vector<Slot> slots;
};
Indice indices[kNomeVar + 1];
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

void EsqueceIndices() {
    for (Indice &i : indices) {
        if (!i.feito) continue;
        i.feito = false;
        i.inseridas = 0;
        i.usados = 0;
        std::fill(i.slots.begin(), i.slots.end(), Slot{nullptr, 0});
    }
}

// The entry for `nome` (at most kNomeVar bytes), or null.
const char *ProcuraNoIndice(std::string_view nome) {
    Indice &i = indices[nome.size()];
    i.feito = true;
    // The name field has kNomeVar bytes, so every entry has the key.
    for (; i.inseridas < num_vars; ++i.inseridas)
        Insere(i, nome.size(), vars[i.inseridas].c_str());
    if (i.slots.empty()) return nullptr;
    return Procura(i, nome.size(), nome.data(), Espalha(nome.data(), nome.size())).texto;
}

void EsqueceVars() {
    EsqueceIndices();
    num_vars = 0;
    if (vars.size() > kReservaMaxima) vars.resize(kReservaMaxima);
}

// A new entry, for its text to be written in: the room of an earlier page's
// entry when there is one.
std::string &NovaVar() {
    if (num_vars == vars.size()) vars.emplace_back();
    return vars[num_vars++];
}

void EsqueceSecoesEVars() {
    for (long &s : secoes)
        s = 0;
    EsqueceVars();
}

long Posicao() {
    return static_cast<long>(PosicaoLeitor(dad));
}

// Moves to `offset`; 0, or -1 when the file cannot be moved there.
int Move(long offset) {
    return MoveLeitor(dad, offset);
}

// The next byte, or EOF (a read error counts as the end).
int Le() {
    return ByteLeitor(dad);
}

}  // namespace

namespace {

// Takes `fd` as the page file and measures it.
int Assume(int fd) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return EISDIR;
    }
    // Read from its start, whatever a descriptor handed in has read already.
    ::lseek(fd, 0, SEEK_SET);
    AbreLeitor(dad, fd, true);
    // A file that cannot be repositioned has no size; its reads still work.
    tamarq = static_cast<long>(TamanhoLeitor(dad));
    return 0;
}

}  // namespace

int AbreDados(const char *caminho) {
    FechaLeitor(dad);
    int fd = ::open(caminho, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno != 0 ? errno : EIO;
    return Assume(fd);
}

int AbreDadosDescritor(int descritor) {
    FechaLeitor(dad);
    int fd = ::fcntl(descritor, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return errno != 0 ? errno : EIO;
    return Assume(fd);
}

int ErroNaLeituraDosDados() {
    return ErroLeitor(dad);
}

void FechaDados() {
    FechaLeitor(dad);
    EsqueceVars();
}

void ZeraLeitor() {
    EsqueceSecoesEVars();
    memoria_pagina = MemoriaDaPagina{};
    pag = 0;
    fimpag = 0;
    fimarq = 0;
}

namespace {

// Bytes of the line readline read last: a NUL byte may stand among them.
size_t tamanho_lido = 0;

// The line, piece or page end at hand, byte by byte.
int LeLinhaPorByte(char *linha, int n) {
    for (;;) {
        int c = Le();
        if (c == EOF) {
            fimarq = 1;
            linha[n] = '\0';
            tamanho_lido = static_cast<size_t>(n);
            return 1;
        }
        if (c == '\r') continue;
        if (c == '\f' || (c == ':' && n == 0)) {
            // The byte after a page end belongs to the page end: for a
            // page-break line it is the line feed.
            fimpag = 1;
            Le();
            linha[n] = '\0';
            tamanho_lido = static_cast<size_t>(n);
            if (Posicao() == tamarq) {
                fimarq = 1;
                return 1;
            }
            return 0;
        }
        if (c == '\n') {
            linha[n] = '\0';
            tamanho_lido = static_cast<size_t>(n);
            return 0;
        }
        linha[n++] = static_cast<char>(c);
        if (n == kLinhaDados) {
            linha[n] = '\0';
            tamanho_lido = static_cast<size_t>(n);
            return 0;
        }
    }
}

}  // namespace

int readline(char *linha) {
    linha[0] = '\0';
    tamanho_lido = 0;
    if (!LeitorAberto(dad)) {
        fimarq = 1;
        return 1;
    }
    // The usual line lies whole in the buffer and holds neither a carriage
    // return nor a page end: it is found and copied in one go. Anything else
    // is read byte by byte.
    if (const std::string_view j = JanelaLeitor(dad); !j.empty() && j[0] != ':') {
        const char *inicio = j.data();
        const size_t janela = std::min(j.size(), static_cast<size_t>(kLinhaDados));
        const size_t n = FimDeTrecho(inicio, janela);
        const bool fim_de_linha = n < janela && inicio[n] == '\n';
        if (fim_de_linha || n == static_cast<size_t>(kLinhaDados)) {
            std::memcpy(linha, inicio, n);
            linha[n] = '\0';
            tamanho_lido = n;
            AvancaLeitor(dad, n + (fim_de_linha ? 1 : 0));
            return 0;
        }
    }
    return LeLinhaPorByte(linha, 0);
}

int RepetePagina() {
    EsqueceSecoesEVars();
    memoria_pagina = MemoriaDaPagina{};
    fimarq = 0;
    fimpag = 0;
    if (!LeitorAberto(dad)) return 0;
    return Move(pag);
}

int PrimeiraPagina() {
    pag = 0;
    return RepetePagina();
}

int ProximaPagina() {
    EsqueceSecoesEVars();
    const bool fim_visto = memoria_pagina.fim_do_arquivo_visto;
    memoria_pagina = MemoriaDaPagina{};
    if (!LeitorAberto(dad) || fimarq || fim_visto) return -1;
    LogDbg("PROXIMA PAGINA\n");
    // When the page was read up to its end the file already stands where the
    // next page begins.
    if (!fimpag) {
        char linha[kLinhaDados + 1];
        while (!fimpag) {
            if (readline(linha) == 1) return -1;
        }
    }
    pag = Posicao();
    fimpag = 0;
    LogDbg("PAGINA %lu\n", static_cast<unsigned long>(pag));
    return 0;
}

long PosicaoDados() {
    return LeitorAberto(dad) ? Posicao() : 0;
}

bool PaginaLida() {
    return fimpag || fimarq;
}

long EstadoDaSecao(int secao) {
    return secoes[secao - 1];
}

namespace {

// A read of a numbered section that found no line (its header not on the
// page, or its lines run into the page end) takes nothing from the page: the
// file goes back to where it stood before the read and the page-end flags are
// cleared, so that the reads of the other sections go on. The section is used
// up for this page. The end of the file, met on the way, is remembered: the
// page loop then knows there is no page after this one, as it did when the
// read left the flag set.
LidoDaSecao Desfaz(long antes, long &posicao, LidoDaSecao lido) {
    if (fimarq) memoria_pagina.fim_do_arquivo_visto = true;
    fimpag = 0;
    fimarq = 0;
    Move(antes);
    posicao = -1;
    return lido;
}

}  // namespace

LidoDaSecao LeDados(int secao, std::string &campo, bool bruto) {
    campo.clear();
    if (!LeitorAberto(dad) || secao > kSecoes || fimarq || fimpag) return LidoDaSecao::Nada;
    char linha[kLinhaDados + 1];
    const long antes = Posicao();
    bool achado_agora = false;
    if (secao >= 1) {
        long &posicao = secoes[secao - 1];
        if (posicao == -1) return LidoDaSecao::Nada;
        if (posicao != 0) {
            Move(posicao);
        } else {
            char cabecalho[32];
            int n = std::snprintf(cabecalho, sizeof cabecalho, ".secao %d", secao);
            // The search stops at the page end: a section missing from this
            // page must not be taken from the next one.
            for (;;) {
                if (readline(linha) == 1 || fimpag)
                    return Desfaz(antes, posicao, LidoDaSecao::SemCabecalho);
                if (std::strncmp(linha, cabecalho, static_cast<size_t>(n)) == 0) break;
            }
            posicao = Posicao();
            achado_agora = true;
        }
    }
    const long inicio = Posicao();
    readline(linha);
    if (fimpag || fimarq) {
        // Section 0 reads on to the page end, and the next page starts there.
        if (secao < 1) return LidoDaSecao::FimDaPagina;
        return Desfaz(antes, secoes[secao - 1],
                      achado_agora ? LidoDaSecao::Vazia : LidoDaSecao::FimDaPagina);
    }
    if (secao >= 1) {
        // A line that begins with a full stop ends the section and is left
        // unread: it is the next section's header as a rule, and a table
        // shorter than the reads of its rows must not take it from the search
        // for that section later on the page.
        if (linha[0] == '.') {
            secoes[secao - 1] = -1;
            Move(inicio);
            return LidoDaSecao::Ponto;
        }
        secoes[secao - 1] = Posicao();
    }
    // A NUL byte is a control byte like the others: the line goes on after
    // it, and the document holds it as a blank. A signature digests the line
    // as read.
    // A NUL is rare: memchr tells whether the line holds one before it is
    // walked byte by byte (that walk was 7 % of a conversion's instructions).
    campo.assign(linha, tamanho_lido);
    if (!bruto && std::memchr(campo.data(), '\0', campo.size()) != nullptr)
        std::replace(campo.begin(), campo.end(), '\0', ' ');
    return LidoDaSecao::Linha;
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

void IncluiVar(std::string_view linha, std::string_view nome, int inicio, int tamanho) {
    std::string &entrada = NovaVar();
    entrada.assign(nome);
    entrada.resize(kNomeVar, ' ');
    if (inicio >= 1 && tamanho >= 1 && static_cast<size_t>(inicio) <= linha.size()) {
        entrada += linha.substr(static_cast<size_t>(inicio) - 1, static_cast<size_t>(tamanho));
    }
}

void SetaVar(std::string_view linha, std::string_view captura) {
    std::string_view nome;
    int inicio;
    int tamanho;
    SeparaCaptura(captura, nome, inicio, tamanho);
    IncluiVar(linha, nome, inicio, tamanho);
}

bool LeVar(std::string_view nome, std::string &valor) {
    valor.clear();
    if (nome.size() > kNomeVar) nome = nome.substr(0, kNomeVar);
    if (num_vars > kVarsSemIndice) {
        const char *entrada = ProcuraNoIndice(nome);
        if (entrada == nullptr) return false;
        valor = entrada + kNomeVar;
        return true;
    }
    const auto fim = vars.begin() + static_cast<std::ptrdiff_t>(num_vars);
    for (auto e = vars.begin(); e != fim; ++e) {
        const char *v = e->c_str();
        // The first character settles most entries without a call.
        if (nome.empty() || (v[0] == nome[0] && std::strncmp(v, nome.data(), nome.size()) == 0)) {
            valor = v + kNomeVar;
            return true;
        }
    }
    return false;
}

long ContaLinhasDaSecao(int secao, long limite) {
    if (!LeitorAberto(dad) || secao > kSecoes) return 0;
    // Everything a read changes, put back after the count.
    const long antes = Posicao();
    const long posicao = secao >= 1 ? secoes[secao - 1] : 0;
    const int fp = fimpag, fa = fimarq;
    const MemoriaDaPagina memoria = memoria_pagina;
    std::string campo;
    long n = 0;
    while (n < limite && LeDados(secao, campo) == LidoDaSecao::Linha)
        ++n;
    Move(antes);
    if (secao >= 1) secoes[secao - 1] = posicao;
    fimpag = fp;
    fimarq = fa;
    memoria_pagina = memoria;
    return n;
}

size_t NumeroDeVars() {
    return num_vars;
}

std::string_view Var(size_t i) {
    return vars[i];
}

std::string ValorDaVariavel(std::string_view nome) {
    std::string valor;
    LeVar(nome, valor);
    return valor;
}
