// The page-file reader: pages, sections and captured variables.
//
// One file position serves every section of a page. A section remembers where
// its next line starts, so only its first read on a page searches for the
// header; the search itself starts wherever the last read left the file.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "driver/diag.h"
#include "interp/int.h"
#include "interp/int_priv.h"

long tamarq = 0;
long pag = 0;
int fimpag = 0;
int fimarq = 0;
long secoes[kSecoes] = {};
Lista *vars = nullptr;

namespace {

struct FechaArquivo {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

std::unique_ptr<std::FILE, FechaArquivo> dad;
Lista *varsfim = nullptr;  // last entry of `vars`, for constant-time captures

void EsqueceSecoesEVars() {
    for (long &s : secoes)
        s = 0;
    vars = LiberaLista(vars);
    varsfim = nullptr;
}

long Posicao() {
    return std::ftell(dad.get());
}

}  // namespace

int AbreDados(const char *caminho) {
    dad.reset();
    std::FILE *f = std::fopen(caminho, "r");
    if (f == nullptr) return errno != 0 ? errno : EIO;
    if (EhPasta(f)) {
        std::fclose(f);
        return EISDIR;
    }
    dad.reset(f);
    // A file that cannot be repositioned has no size; its reads still work.
    tamarq = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) tamarq = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    return 0;
}

bool EhPasta(std::FILE *f) {
    struct stat st;
    return ::fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
}

void FechaDados() {
    dad.reset();
    vars = LiberaLista(vars);
    varsfim = nullptr;
}

void ZeraLeitor() {
    EsqueceSecoesEVars();
    pag = 0;
    fimpag = 0;
    fimarq = 0;
}

int readline(char *linha) {
    int n = 0;
    linha[0] = '\0';
    if (!dad) {
        fimarq = 1;
        return 1;
    }
    std::FILE *f = dad.get();
    for (;;) {
        int c = getc_unlocked(f);
        if (c == EOF) {
            fimarq = 1;
            linha[n] = '\0';
            return 1;
        }
        if (c == '\r') continue;
        if (c == '\f' || (c == ':' && n == 0)) {
            // The byte after a page end belongs to the page end: for a
            // page-break line it is the line feed.
            fimpag = 1;
            getc_unlocked(f);
            linha[n] = '\0';
            if (Posicao() == tamarq) {
                fimarq = 1;
                return 1;
            }
            return 0;
        }
        if (c == '\n') {
            linha[n] = '\0';
            return 0;
        }
        linha[n++] = static_cast<char>(c);
        if (n == kLinhaDados) {
            linha[n] = '\0';
            return 0;
        }
    }
}

int RepetePagina() {
    EsqueceSecoesEVars();
    fimarq = 0;
    fimpag = 0;
    if (!dad) return 0;
    return std::fseek(dad.get(), pag, SEEK_SET) == 0 ? 0 : -1;
}

int PrimeiraPagina() {
    pag = 0;
    return RepetePagina();
}

int ProximaPagina() {
    EsqueceSecoesEVars();
    if (!dad || fimarq) return -1;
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

void LeDados(int secao, std::string &campo) {
    campo.clear();
    if (!dad || secao > kSecoes || fimarq || fimpag) return;
    char linha[kLinhaDados + 1];
    if (secao >= 1) {
        long &posicao = secoes[secao - 1];
        if (posicao == -1) return;
        if (posicao != 0) {
            std::fseek(dad.get(), posicao, SEEK_SET);
        } else {
            char cabecalho[32];
            int n = std::snprintf(cabecalho, sizeof cabecalho, ".secao %d", secao);
            // The search stops at the page end: a section missing from this
            // page must not be taken from the next one, and the file must stay
            // where the next page begins.
            for (;;) {
                if (readline(linha) == 1 || fimpag) return;
                if (std::strncmp(linha, cabecalho, static_cast<size_t>(n)) == 0) break;
            }
            posicao = Posicao();
        }
    }
    readline(linha);
    if (fimpag || fimarq) return;
    if (secao >= 1) {
        if (linha[0] == '.') {
            secoes[secao - 1] = -1;
            return;
        }
        secoes[secao - 1] = Posicao();
    }
    campo = linha;
}

void SetaVar(std::string_view linha, std::string_view spec) {
    std::string_view nome = spec;
    std::string inicio;
    std::string tamanho;
    if (size_t p = spec.find(':'); p != std::string_view::npos) {
        nome = spec.substr(0, p);
        std::string_view resto = spec.substr(p + 1);
        if (size_t q = resto.find(':'); q != std::string_view::npos) {
            inicio = resto.substr(0, q);
            tamanho = resto.substr(q + 1);
        } else {
            inicio = resto;
        }
    }
    if (nome.size() > kNomeVar) nome = nome.substr(0, kNomeVar);
    int ini = LeInteiro(inicio.c_str());
    int tam = LeInteiro(tamanho.c_str());

    std::string entrada(nome);
    entrada.resize(kNomeVar, ' ');
    if (ini >= 1 && tam >= 1 && static_cast<size_t>(ini) <= linha.size()) {
        entrada += linha.substr(static_cast<size_t>(ini) - 1, static_cast<size_t>(tam));
    }
    AnexaLista(&vars, &varsfim, entrada.data(), entrada.size());
}

void LeVar(std::string_view nome, std::string &valor) {
    valor.clear();
    if (nome.size() > kNomeVar) nome = nome.substr(0, kNomeVar);
    for (Lista *v = vars; v != nullptr; v = v->next) {
        if (std::strncmp(v->text, nome.data(), nome.size()) == 0) {
            valor = v->text + kNomeVar;
            return;
        }
    }
}
