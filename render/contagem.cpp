#include "render/contagem.h"

#include "page/chave.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>

#include "base/escrita.h"
#include "base/threads.h"
#include "render/desenho/avisos.h"
#include "render/desenho/divisor.h"
#include "render/fila.h"
#include "render/pdf/arquivo_pdf.h"

namespace {

// Documents as the run counts them: at every declaration, and at the first
// bytes other than blanks when the stream starts without one.
class Contador : public DestinoXml {
  public:
    Contador(const Divisor &d, Contagem &c, bool inicios) : d_(d), c_(c), inicios_(inicios) {}
    void InicioDocumento() override {
        ++c_.documentos;
        if (inicios_) c_.inicios.push_back(d_.lados);
    }
    void Xml(std::string_view bytes) override {
        if (c_.documentos == 0 && bytes.find_first_not_of(" \t\r\n") != std::string_view::npos)
            InicioDocumento();
    }

  private:
    const Divisor &d_;
    Contagem &c_;
    const bool inicios_;
};

// The end of a counting pass: a failed copy of the stream is its error, the
// splitter finishes what it holds, and the sides counted are the pass's.
bool TerminaPassagem(Divisor &d, DestinoXml &destino, bool copiado, Contagem &c,
                     std::string &erro) {
    if (!copiado) erro = "Erro na gravacao de uma copia da entrada";
    if (copiado && erro.empty()) TerminaDivisor(d, destino);
    AvisosForaDaParte(false);
    if (!copiado || !erro.empty()) return false;
    c.lados = d.lados;
    return true;
}

}  // namespace

bool ContaFluxo(Entrada &entrada, int copia, bool inicios, Contagem &c, std::string &erro) {
    c = Contagem{};
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX *)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!md || EVP_DigestInit_ex(md.get(), EVP_md5(), nullptr) != 1) {
        erro = "Erro: sem MD5 para conferir as partes";
        return false;
    }
    auto divisor = std::make_unique<Divisor>();
    // No side is kept: the drawn elements are dropped as they come.
    divisor->guarda_ate = 0;
    Contador contador(*divisor, c, inicios);
    // The printer language's warnings are the drawing pass's.
    AvisosForaDaParte(true);
    // The digest and the copy take as long as the splitting: they are made
    // on a thread of their own, from copies of the blocks. It ends before
    // the run starts its workers.
    FilaLimitada<std::string> blocos(16);
    bool copiado = true;
    std::thread digestor = IniciaThread([&] {
        std::string b;
        while (blocos.Tira(b)) {
            EVP_DigestUpdate(md.get(), b.data(), b.size());
            if (copiado && copia >= 0 && !EscreveTudo(copia, b.data(), b.size())) {
                copiado = false;
                blocos.Para();
            }
        }
    });
    std::string_view bloco;
    while (LeEntrada(entrada, bloco, erro)) {
        c.tamanho += bloco.size();
        if (!blocos.Poe(std::string(bloco))) break;
        DivideContando(*divisor, bloco, contador);
    }
    blocos.Fecha();
    digestor.join();
    if (!TerminaPassagem(*divisor, contador, copiado, c, erro)) return false;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(md.get(), digest, &n);
    static const char kHex[] = "0123456789abcdef";
    for (unsigned int i = 0; i < n; ++i) {
        c.md5 += kHex[digest[i] >> 4];
        c.md5 += kHex[digest[i] & 15];
    }
    return true;
}

bool ContaParaReler(Entrada &entrada, bool arquivo, bool inicios, Contagem &c, std::string &erro) {
    const int original = entrada.leitor->fd;
    int fd = -1;
    off_t inicio = 0;
    if (arquivo) {
        inicio = PosicaoLeitor(*entrada.leitor);
        fd = ::fcntl(original, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            erro = "Erro na leitura do arquivo [" + entrada.nome + "]";
            return false;
        }
    } else {
        fd = ArquivoDeParte(PastaDaParte("-"), erro);
        if (fd < 0) return false;
    }
    if (!ContaFluxo(entrada, arquivo ? -1 : fd, inicios, c, erro)) {
        ::close(fd);
        return false;
    }
    c.inicio = inicio;
    if (::lseek(fd, inicio, SEEK_SET) != inicio) {
        ::close(fd);
        erro = "Erro na leitura do arquivo [" + entrada.nome + "]";
        return false;
    }
    AbreLeitor(*entrada.leitor, fd, true);
    return true;
}

Faixa FaixaDaParte(long total, int k, int n) {
    const auto corte = [&](int i) {
        return static_cast<long>(static_cast<__int128>(total) * i / n);
    };
    return {corte(k - 1), corte(k)};
}

namespace {

// The documents as Contador counts them, and what the cuts need: the sides
// before the first document declared in the block at hand, and those before
// the first one declared once a cut at a document was due.
class ContadorDeCortes : public DestinoXml {
  public:
    ContadorDeCortes(const Divisor &d, Contagem &c, const Nomeacao *nomeacao) : d_(d), c_(c) {
        if (nomeacao != nullptr) nomeacao_.emplace(*nomeacao);
    }
    void InicioDocumento() override {
        TerminaSemChave();
        ++c_.documentos;
        ++declarados;
        if (lados_do_primeiro < 0) lados_do_primeiro = d_.lados;
        if (devido && lados_do_devido < 0) {
            lados_do_devido = d_.lados;
            // The bills named before the document whose worker starts here.
            if (nomeacao_) nomeacao_do_devido = std::make_shared<const Nomeacao>(*nomeacao_);
        }
        ComecaDocumento();
    }
    void Xml(std::string_view bytes) override {
        // The first document may start without a declaration: the stream's
        // start is then where its worker begins.
        if (c_.documentos == 0 && bytes.find_first_not_of(" \t\r\n") != std::string_view::npos) {
            ++c_.documentos;
            ComecaDocumento();
        }
    }
    // --per-key: the bills named as the drawing pass names them (fluxo.cpp):
    // at a key's instruction that is a child of the root, and at a
    // document's first side when no key stands there.
    void ChaveBruta(long lado, std::string_view dados) override {
        if (!nomeacao_ || d_.profundidade != 1) return;
        if (pendente_ && lado > lado_do_documento_) TerminaSemChave();
        pendente_ = false;
        ComecaConta(*nomeacao_, static_cast<int>(c_.documentos), true, DecodificaChave(dados));
    }
    void TerminaSemChave() {
        if (nomeacao_ && pendente_ && d_.lados > lado_do_documento_)
            ComecaConta(*nomeacao_, static_cast<int>(c_.documentos), false, "");
        pendente_ = false;
    }

    long declarados = 0;
    long lados_do_primeiro = -1;
    bool devido = false;
    long lados_do_devido = -1;
    std::shared_ptr<const Nomeacao> nomeacao_do_devido;

  private:
    void ComecaDocumento() {
        pendente_ = nomeacao_.has_value();
        lado_do_documento_ = d_.lados;
    }

    const Divisor &d_;
    Contagem &c_;
    std::optional<Nomeacao> nomeacao_;
    bool pendente_ = false;  // the document's first bill is not named yet
    long lado_do_documento_ = 0;
};

// Whether a document may be declared in `bloco`: the splitter stands inside a
// "<?" already, or the block holds a whole "<?xml".
bool PodeDeclarar(const Divisor &d, std::string_view bloco) {
    return d.lexico == Divisor::Lexico::Menor || d.lexico == Divisor::Lexico::NomeInstrucao ||
           bloco.find("<?xml") != std::string_view::npos;
}

}  // namespace

bool ContaCortando(Entrada &entrada, int copia, const PlanoDeCortes &plano, const Corta &corta,
                   const Avanca &avanca, Contagem &c, std::string &erro) {
    c = Contagem{};
    auto divisor = std::make_unique<Divisor>();
    // No side is kept: the drawn elements are dropped as they come.
    divisor->guarda_ate = 0;
    ContadorDeCortes contador(*divisor, c, plano.nomeacao.get());
    // The printer language's warnings are the workers'.
    AvisosForaDaParte(true);
    // The copy of a stream that cannot be read again is written block by block
    // before the block is counted, so a worker forked at a cut finds its sides
    // in the copy already. It is written here, not on a thread of its own: a
    // worker is forked from this loop, and the blocks a copying thread held at
    // that moment would be lost to the worker (memcheck follows the workers).
    bool copiado = true;
    const off_t inicio = copia >= 0 ? 0 : PosicaoLeitor(*entrada.leitor);
    // Where the worker of a range whose document began before the block at
    // hand starts: at first the stream's start, as one process reads it.
    auto retrato = std::make_unique<Retrato>();
    retrato->divisor = *divisor;
    retrato->posicao = inicio;
    const Retrato do_inicio = *retrato;
    unsigned long long incremento = plano.primeiro > 0 ? plano.primeiro : plano.passo;
    unsigned long long alvo = plano.passo > 0 ? incremento : ~0ULL;
    long cortes = 0, ultimo = 0;
    unsigned long long lidos = 0;
    std::string_view bloco;
    while (LeEntrada(entrada, bloco, erro)) {
        if (copia >= 0 && !EscreveTudo(copia, bloco.data(), bloco.size())) {
            copiado = false;
            break;
        }
        const off_t posicao = inicio + static_cast<off_t>(lidos);
        std::unique_ptr<Retrato> deste;  // a worker's start before this block
        if (PodeDeclarar(*divisor, bloco)) {
            deste = std::make_unique<Retrato>();
            deste->divisor = *divisor;
            deste->posicao = posicao;
            deste->documentos = c.documentos;
            deste->no_meio = true;
        }
        contador.declarados = 0;
        contador.lados_do_primeiro = -1;
        // A document declared in the block without the state before it
        // (which PodeDeclarar rules out) would leave its workers to read
        // from the stream's start, as the one process does.
        const auto retrato_agora = [&]() -> const Retrato & {
            if (contador.declarados == 0) return *retrato;
            if (!deste) return do_inicio;
            deste->lados = contador.lados_do_primeiro;
            return *deste;
        };
        for (size_t feito = 0; feito < bloco.size();) {
            size_t ate = bloco.size();
            bool no_alvo = false;
            if (cortes < plano.maximo && !contador.devido && alvo > lidos + feito &&
                alvo - (lidos + feito) <= bloco.size() - feito) {
                ate = feito + static_cast<size_t>(alvo - (lidos + feito));
                no_alvo = true;
            }
            DivideContando(*divisor, bloco.substr(feito, ate - feito), contador);
            feito = ate;
            if (contador.devido && contador.lados_do_devido >= 0) {
                contador.devido = false;
                if (contador.lados_do_devido > ultimo) {
                    ultimo = contador.lados_do_devido;
                    ++cortes;
                    if (contador.nomeacao_do_devido) {
                        Retrato r = retrato_agora();
                        r.nomeacao = std::move(contador.nomeacao_do_devido);
                        corta(ultimo, r);
                    } else {
                        corta(ultimo, retrato_agora());
                    }
                }
                contador.lados_do_devido = -1;
                contador.nomeacao_do_devido.reset();
            }
            if (!no_alvo) continue;
            alvo += incremento;
            incremento = std::min(incremento * 2, plano.passo);
            if (plano.por_documento) {
                contador.devido = true;
            } else if (divisor->lados + 1 > ultimo) {
                ultimo = divisor->lados + 1;
                ++cortes;
                corta(ultimo, retrato_agora());
            }
        }
        lidos += bloco.size();
        if (contador.declarados > 0) {
            if (deste) {
                deste->lados = contador.lados_do_primeiro;
                retrato = std::move(deste);
            } else {
                retrato = std::make_unique<Retrato>(do_inicio);
            }
        }
        // Nobody asks the pass about the roots' ends.
        divisor->finais.clear();
        avanca(inicio + static_cast<off_t>(lidos));
    }
    c.tamanho = lidos;
    if (!TerminaPassagem(*divisor, contador, copiado, c, erro)) return false;
    c.inicio = inicio;
    return true;
}
