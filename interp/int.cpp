// The format loader: reads a format file into the four object lists, applies
// the settings that act on the whole document, keeps only the lines of the
// job's mark range, and opens the page file for the reader. Also the editing
// interface over the lists and the writer that saves them as a format file.

#include "interp/int.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <folimar/utf.h>

#include "base/diag.h"
#include "base/inteiro.h"
#include "base/leitor.h"
#include "base/memoria.h"
#include "interp/comandos.h"
#include "interp/int_priv.h"
#include "output/imp.h"

namespace {

void LiberaListas(CargaDoFormato &c);

// The format line being loaded: its tokens, and its number among the lines
// that hold a token (what messages and the check mode call its line).
struct LinhaDaCarga {
    Tokens args;
    int numero = 1;
};

struct FechaArquivo {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using Arquivo = std::unique_ptr<std::FILE, FechaArquivo>;

void ErroAbertura(std::string &msg, std::string_view caminho, int erro) {
    msg = "Erro na abertura do arquivo [";
    msg += caminho;
    msg += "] #";
    msg += std::to_string(erro);
}

void ErroArgumentos(std::string &msg, int linha) {
    msg = "Numero de argumentos invalido - linha " + std::to_string(linha);
}

bool Igual(const char *a, const char *b) {
    return std::strcmp(a, b) == 0;
}

// Lines before the first MARCA line are filtered with the mark of the
// previous load: `marca` is not reset between loads.
bool ForaDaMarca(const CargaDoFormato &c) {
    return (c.faixa.inicio != 0 && c.marca < c.faixa.inicio) ||
           (c.faixa.fim != 0 && c.marca > c.faixa.fim);
}

// What a command does while loading, once its line is known to be well formed.
void AplicaNaCarga(AjustesPagina &ajustes, Comando comando, const Lista *lista) {
    switch (comando) {
        case Comando::Duplex:
            AjustaDuplex(ajustes, true);
            break;
        case Comando::Papel:
            AjustaPapel(ajustes, Arg(lista, 1));
            break;
        case Comando::Orientacao:
            AjustaOrientacao(ajustes, Arg(lista, 1));
            break;
        default:
            break;
    }
}

// `registro`: the check mode's record of the load at hand, or null.
void Guarda(CargaDoFormato &c, ListaDe lista, BlocoDoFormato bloco, const char *texto, int linha,
            RegistroDeCarga *registro) {
    if (registro != nullptr && lista != ListaDe::Nenhuma)
        registro->linhas[static_cast<int>(bloco) * 2 + (lista == ListaDe::Variaveis ? 1 : 0)]
            .push_back(linha);
    ListasDoLado *lado = &c.frente;
    ListasDoLado *fim = &c.fins.frente;
    switch (bloco) {
        case BlocoDoFormato::Frente:
            break;
        case BlocoDoFormato::Verso:
            lado = &c.verso, fim = &c.fins.verso;
            break;
        case BlocoDoFormato::Continuacao:
            lado = &c.blocos.continuacao, fim = &c.fins.continuacao;
            break;
        case BlocoDoFormato::Final:
            lado = &c.blocos.final, fim = &c.fins.final;
            break;
    }
    const size_t n = std::strlen(texto);
    if (lista == ListaDe::Fixos) {
        AnexaLista(&lado->fixos, &fim->fixos, texto, n);
    } else if (lista == ListaDe::Variaveis) {
        AnexaLista(&lado->variaveis, &fim->variaveis, texto, n);
    }
}

// DADOS line of a format loaded without a page path: the last one wins.
int AbreDadosDoFormato(Interpretador &in, const LinhaDaCarga &l, std::string &msg) {
    const char *caminho = Arg(l.args.primeiro, 1);
    if (caminho == nullptr) {
        ErroArgumentos(msg, l.numero);
        return -1;
    }
    in.carga.arqdados = caminho;
    if (int erro = AbreDados(in, caminho); erro != 0) {
        ErroAbertura(msg, caminho, erro);
        return -1;
    }
    return 0;
}

// Applies one line that holds at least one token: 0 done, -1 error.
int CarregaLinha(Interpretador &in, AjustesPagina &ajustes, const LinhaDaCarga &l,
                 const char *texto, bool com_dados, BlocoDoFormato &bloco,
                 RegistroDeCarga *registro, std::string &msg) {
    CargaDoFormato &c = in.carga;
    const Lista *args = l.args.primeiro;
    const char *comando = args->text;
    const DefComando *def = AchaComando(comando);
    auto e = [def](Comando c) { return def != nullptr && def->comando == c; };
    if (e(Comando::Dados)) {
        return com_dados ? 0 : AbreDadosDoFormato(in, l, msg);
    }
    if (e(Comando::Verso)) {
        bloco = BlocoDoFormato::Verso;
        const char *tipo = Arg(args, 1);
        c.tipo_verso = tipo != nullptr && Igual(tipo, "NORMAL") ? 'n' : 'i';
        return 0;
    }
    if (e(Comando::Continuacao)) {
        bloco = BlocoDoFormato::Continuacao;
        const char *verso = Arg(args, 1);
        c.blocos.continuacao_com_verso = verso != nullptr && Igual(verso, "VERSO");
        return 0;
    }
    if (e(Comando::Final)) {
        bloco = BlocoDoFormato::Final;
        return 0;
    }
    if (comando[0] == '#') return 0;

    // MARCA sets the mark before the filter, so the line is filtered with its
    // own new mark.
    if (e(Comando::Marca)) {
        if (ContaArgs(args) < def->minimo) {
            ErroArgumentos(msg, l.numero);
            return -1;
        }
        c.marca = LeInteiro(Arg(args, 1));
    }
    if (ForaDaMarca(c)) {
        if (registro != nullptr) registro->filtradas.push_back(l.numero);
        return 0;
    }

    if (def == nullptr) {
        msg = "Comando desconhecido [";
        msg += comando;
        msg += "] - linha " + std::to_string(l.numero);
        return -1;
    }
    if (!ContagemValida(*def, ContaArgs(args))) {
        ErroArgumentos(msg, l.numero);
        return -1;
    }
    AplicaNaCarga(ajustes, def->comando, args);
    Guarda(c, def->lista, bloco, texto, l.numero, registro);
    if (def->comando == Comando::Tabela && bloco == BlocoDoFormato::Frente)
        c.blocos.tabela_na_frente = true;
    return 0;
}

// The format file is read whole through the buffered reader before it is
// loaded: a read that fails is then told apart from the end of the file, and
// EINTR or EAGAIN never cut a line short, as they can in a stdio stream.
// Appends the bytes of `fd` (closed here) to `texto`. The reader (its 64 KiB
// buffer on the heap) lives for the read alone.
Leitura LeFormatoInteiro(int fd, std::string &texto) {
    const auto leitor = std::make_unique_for_overwrite<Leitor>();
    AbreLeitor(*leitor, fd, true);
    const Leitura r = LeRestoLeitor(*leitor, texto, kMaximoFormato);
    FechaLeitor(*leitor);
    return r;
}

// A stream over `texto`, which must outlive it. A stream over an empty text
// cannot be opened; one over /dev/null reads nothing just the same.
Arquivo FluxoDe(std::string &texto) {
    if (texto.empty()) return Arquivo(std::fopen("/dev/null", "r"));
    return Arquivo(fmemopen(texto.data(), texto.size(), "r"));
}

}  // namespace

CargaDoFormato::~CargaDoFormato() {
    LiberaListas(*this);
}

int MarcaDoCarregador(const Interpretador &in) {
    return in.carga.marca;
}

void DefineMarcaDoCarregador(Interpretador &in, int m) {
    in.carga.marca = m;
}

void DefineFaixaDeMarcas(Interpretador &in, FaixaDeMarcas faixa) {
    in.carga.faixa = faixa;
}

FaixaDeMarcas Faixa(const Interpretador &in) {
    return in.carga.faixa;
}

bool VersoInvertido(const Interpretador &in) {
    return in.carga.tipo_verso == 'i';
}

void LeFormatoEmUtf8(Interpretador &in, bool utf8) {
    in.carga.em_utf8 = utf8;
}

utf2iso_conta ContaUtf8DosFormatos(const Interpretador &in) {
    utf2iso_conta total{};
    for (const auto &[caminho, conta] : in.carga.contas_utf8) {
        total.sequencias += conta.sequencias;
        total.trocados += conta.trocados;
        total.invalidos += conta.invalidos;
    }
    return total;
}

std::string DecodificaUtf8(std::string_view bruto, utf2iso_conta &conta) {
    if (bruto.starts_with("\xEF\xBB\xBF")) bruto.remove_prefix(3);
    std::string texto(bruto.size(), '\0');
    size_t escritos = 0;
    utf2win(bruto.data(), bruto.size(), 1, texto.data(), &escritos, &conta);
    texto.resize(escritos);
    return texto;
}

// A token counts only when something ends it, so the last line of a file
// saved without a line end would lose its last token ("LINHA 1 1 2 2" read as
// four tokens). The end of the file ends it as a line end does: the line gets
// one, in the text stored too, since the page interpreter splits it again. A
// line cut at the length limit keeps its cut as it is.
void TerminaUltimaLinha(char *texto, std::FILE *f) {
    size_t n = std::strlen(texto);
    if (n == 0 || texto[n - 1] == '\n') return;
    int c = std::getc(f);
    if (c != EOF) {
        std::ungetc(c, f);
        return;
    }
    texto[n] = '\n';
    texto[n + 1] = '\0';
}

void EsvaziaArgs(Tokens &t) {
    t.primeiro = LiberaLista(t.primeiro);
    t.ultimo = nullptr;
}

// strtod also reads "nan", "inf" and "infinity", and a number too large for
// a float would become one of those: neither is a position or a size, and in
// the document they would be no number at all. They count as 0, as a token
// that is not a number does. Hexadecimal ("0x10") keeps its value.
float LeDecimal(const char *s) {
    double v = std::strtod(s, nullptr);
    if (!std::isfinite(v) || v > FLT_MAX || v < -FLT_MAX) return 0.0f;
    return static_cast<float>(v);
}

void SeparaArgs(std::string_view texto, Tokens &t) {
    SeparaTokens(texto, [&](size_t inicio, size_t fim, bool) {
        AnexaLista(&t.primeiro, &t.ultimo, texto.data() + inicio, fim - inicio);
    });
}

int ContaArgs(const Lista *lista) {
    int n = 0;
    for (; lista != nullptr; lista = lista->next)
        ++n;
    return n;
}

const char *Arg(const Lista *lista, int i) {
    for (; lista != nullptr; lista = lista->next, --i) {
        if (i == 0) return lista->text;
    }
    return nullptr;
}

namespace {

int Carrega(Interpretador &in, AjustesPagina &ajustes, const char *formato, const char *dados,
            std::string &msg, int descritor_dados, RegistroDeCarga *registro) {
    if (dados == nullptr) dados = "";
    FinalizaInterp(in);
    ZeraLeitor(in);
    AjustaDuplex(ajustes, false);
    in.carga.arqdados.clear();
    BlocoDoFormato bloco = BlocoDoFormato::Frente;
    Trace("interp1 [%s]\n", formato);

    std::string texto_formato;
    if (registro != nullptr && registro->bytes != nullptr) {
        texto_formato = *registro->bytes;
    } else {
        const int fd = ::open(formato, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            ErroAbertura(msg, formato, errno);
            return -1;
        }
        if (struct stat st; ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            ErroAbertura(msg, formato, EISDIR);
            return -1;
        }
        switch (LeFormatoInteiro(fd, texto_formato)) {
            case Leitura::Fim:
                break;
            case Leitura::Erro:
                msg = std::string("Erro na leitura do arquivo [") + formato + "]\n";
                return -1;
            case Leitura::Dados:
                msg = std::string("Arquivo de formato grande demais [") + formato + "]\n";
                return -1;
        }
    }
    if (in.carga.em_utf8) {
        utf2iso_conta conta{};
        texto_formato = DecodificaUtf8(texto_formato, conta);
        in.carga.contas_utf8.emplace(formato, conta);
    }
    Arquivo fmt = FluxoDe(texto_formato);
    if (!fmt) {
        ErroAbertura(msg, formato, errno);
        return -1;
    }
    Trace("interp2 [%s]\n", dados);
    LinhaDaCarga linha;
    const bool com_dados = dados[0] != '\0';
    if (com_dados) {
        in.carga.arqdados = dados;
        const int erro =
            descritor_dados >= 0 ? AbreDadosDescritor(in, descritor_dados) : AbreDados(in, dados);
        if (erro != 0) {
            ErroAbertura(msg, dados, erro);
            FinalizaInterp(in);
            return -1;
        }
    }

    // One byte more than a line takes, for the line end of a last line.
    char texto[kLinhaFormato + 2];
    while (std::fgets(texto, kLinhaFormato + 1, fmt.get()) != nullptr) {
        Trace("interp3 [%s]\n", texto);
        TerminaUltimaLinha(texto, fmt.get());
        SeparaArgs(std::string_view(texto, std::strlen(texto)), linha.args);
        if (linha.args.primeiro == nullptr) continue;
        Trace("interp4 [%s]\n", linha.args.primeiro->text);
        if (CarregaLinha(in, ajustes, linha, texto, com_dados, bloco, registro, msg) != 0) {
            if (registro == nullptr) {
                FinalizaInterp(in);
                return -1;
            }
            // The check mode hears of every error; the line is left out.
            registro->erros.push_back({linha.numero, msg});
        }
        EsvaziaArgs(linha.args);
        ++linha.numero;
    }
    return 0;
}

}  // namespace

int InicializaInterp(Interpretador &in, AjustesPagina &ajustes, const char *formato,
                     const char *dados, std::string &msg, int descritor_dados) {
    return Carrega(in, ajustes, formato, dados, msg, descritor_dados, nullptr);
}

int CarregaComRegistro(Interpretador &in, AjustesPagina &ajustes, const char *formato,
                       const char *dados, std::string &msg, RegistroDeCarga &registro,
                       int descritor_dados) {
    return Carrega(in, ajustes, formato, dados, msg, descritor_dados, &registro);
}

void FinalizaInterp(Interpretador &in) {
    FechaDados(in);
    LiberaListas(in.carga);
}

namespace {

void LiberaListas(CargaDoFormato &c) {
    c.frente.fixos = LiberaLista(c.frente.fixos);
    c.verso.fixos = LiberaLista(c.verso.fixos);
    c.frente.variaveis = LiberaLista(c.frente.variaveis);
    c.verso.variaveis = LiberaLista(c.verso.variaveis);
    LiberaLista(c.blocos.continuacao.fixos);
    LiberaLista(c.blocos.continuacao.variaveis);
    LiberaLista(c.blocos.final.fixos);
    LiberaLista(c.blocos.final.variaveis);
    c.blocos = ListasDaConta();
    c.fins = CargaDoFormato::Fins();
    c.novo = nullptr;
}

}  // namespace

bool TemObjsff(const Interpretador &in) {
    return in.carga.frente.fixos != nullptr;
}
bool TemObjsfv(const Interpretador &in) {
    return in.carga.verso.fixos != nullptr;
}
bool TemObjsvf(const Interpretador &in) {
    return in.carga.frente.variaveis != nullptr;
}
bool TemObjsvv(const Interpretador &in) {
    return in.carga.verso.variaveis != nullptr;
}
bool TemContinuacao(const Interpretador &in) {
    const ListasDoLado &l = in.carga.blocos.continuacao;
    return l.fixos != nullptr || l.variaveis != nullptr;
}
bool TemFinal(const Interpretador &in) {
    const ListasDoLado &l = in.carga.blocos.final;
    return l.fixos != nullptr || l.variaveis != nullptr;
}

void IncluiObjFixFrente(Interpretador &in, const char *texto) {
    CargaDoFormato &c = in.carga;
    c.novo = AnexaLista(&c.frente.fixos, &c.fins.frente.fixos, texto, std::strlen(texto));
}

void IncluiObjFixVerso(Interpretador &in, const char *texto) {
    CargaDoFormato &c = in.carga;
    c.novo = AnexaLista(&c.verso.fixos, &c.fins.verso.fixos, texto, std::strlen(texto));
}

void AtualizaNovo(Interpretador &in, const char *texto) {
    Lista *novo = in.carga.novo;
    if (novo == nullptr) return;
    size_t n = std::strlen(texto);
    auto *copia = static_cast<char *>(std::malloc(n + 1));
    if (copia == nullptr) SemMemoria();
    std::memcpy(copia, texto, n + 1);
    std::free(novo->text);
    novo->text = copia;
}

namespace {

void EscreveLista(std::FILE *f, const Lista *lista) {
    for (; lista != nullptr; lista = lista->next)
        std::fputs(lista->text, f);
}

}  // namespace

// The data name of a format saved without one: the file name's extension
// becomes ".dad". Only the last path component is looked at, so a full stop
// in a directory name ("./form.fmt") is left alone.
std::string NomeDosDados(std::string_view caminho) {
    size_t barra = caminho.rfind('/');
    size_t inicio_nome = barra == std::string_view::npos ? 0 : barra + 1;
    size_t ponto = caminho.rfind('.');
    std::string nome(caminho);
    if (ponto != std::string_view::npos && ponto >= inicio_nome) nome.resize(ponto);
    return nome + ".dad";
}

void SalvaObjetos(const Interpretador &in, const char *caminho) {
    const CargaDoFormato &carga = in.carga;
    Arquivo f(std::fopen(caminho, "w"));
    if (!f) return;
    std::string nome = carga.arqdados.empty() ? NomeDosDados(caminho) : carga.arqdados;
    const std::string_view dados = NomeDe(Comando::Dados);
    std::fprintf(f.get(), "%.*s  %s\n", static_cast<int>(dados.size()), dados.data(), nome.c_str());
    EscreveLista(f.get(), carga.frente.fixos);
    EscreveLista(f.get(), carga.frente.variaveis);
    if (TemContinuacao(in)) {
        const std::string_view c = NomeDe(Comando::Continuacao);
        std::fprintf(f.get(), "%.*s%s\n", static_cast<int>(c.size()), c.data(),
                     carga.blocos.continuacao_com_verso ? " VERSO" : "");
        EscreveLista(f.get(), carga.blocos.continuacao.fixos);
        EscreveLista(f.get(), carga.blocos.continuacao.variaveis);
    }
    if (TemFinal(in)) {
        const std::string_view c = NomeDe(Comando::Final);
        std::fprintf(f.get(), "%.*s\n", static_cast<int>(c.size()), c.data());
        EscreveLista(f.get(), carga.blocos.final.fixos);
        EscreveLista(f.get(), carga.blocos.final.variaveis);
    }
    if (carga.verso.fixos != nullptr || carga.verso.variaveis != nullptr)
        std::fprintf(f.get(), "%.*s\n", static_cast<int>(NomeDe(Comando::Verso).size()),
                     NomeDe(Comando::Verso).data());
    EscreveLista(f.get(), carga.verso.fixos);
    EscreveLista(f.get(), carga.verso.variaveis);
}
