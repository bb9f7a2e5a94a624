#include "render/folimar_pdf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/threads.h"
#include "render/arquivo_pdf.h"
#include "render/avisos.h"
#include "render/comando_junta.h"
#include "render/descricao.h"
#include "render/desenho.h"
#include "render/divisor.h"
#include "render/entrada.h"
#include "render/fabrica_png.h"
#include "render/fila.h"
#include "render/fontes.h"
#include "render/imagens.h"
#include "render/opcoes.h"
#include "render/progresso.h"
#include "render/resumo.h"

namespace {

// Whether `nome` is the input file itself (or a link to it).
bool EhAEntrada(const Opcoes &o, const std::string &nome) {
    struct stat st;
    return o.entrada_arquivo && ::stat(nome.c_str(), &st) == 0 &&
           st.st_dev == o.entrada_dispositivo && st.st_ino == o.entrada_inode;
}

// Opens the PDF `nome` unless it is the input.
bool AbrePdfSaida(const Opcoes &o, ArquivoPdf &pdf, const std::string &nome, std::string &erro) {
    if (nome != "-" && EhAEntrada(o, nome)) {
        erro = "Erro: a saida [" + nome + "] e o proprio arquivo de entrada";
        return false;
    }
    return AbrePdf(pdf, nome, erro);
}

// What the reading thread hands to the drawing one, in stream order.
struct Item {
    enum class Tipo { Documento, Lado, FimDocumento } tipo;
    int documento = 0;
    int paginas = 0;  // of a document that ended
    Lado lado;
    long lidos = 0;  // bytes of the input read when the side was complete
};

// The reading side of the run: the stream through the splitter and the
// parser, every document and complete side into the queue.
class LeituraDoFluxo : public DestinoXml, public ReceptorLados {
  public:
    explicit LeituraDoFluxo(FilaLimitada<Item> &fila) : fila_(fila) {}

    void Executa(Entrada &entrada) {
        std::string_view bloco;
        while (LeEntrada(entrada, bloco, erro_)) {
            lidos_ += static_cast<long>(bloco.size());
            Divide(divisor_, bloco, *this);
            if (erro_.empty()) erro_ = divisor_.erro;
            if (!erro_.empty() || fila_.Parada()) break;
        }
        if (erro_.empty() && !fila_.Parada()) Termina();
        fila_.Fecha();
    }

    const std::string &Erro() const { return erro_; }
    int Documentos() const { return documentos_; }

    void InicioDocumento() override {
        if (!erro_.empty()) return;
        if (!TerminaDocumento()) return;
        ++documentos_;
        descricao_.emplace(CriaDescricao(documentos_, *this));
        Item item{Item::Tipo::Documento, documentos_, 0, {}};
        fila_.Poe(std::move(item));
    }

    void Xml(std::string_view bytes) override {
        if (!erro_.empty()) return;
        if (!descricao_) {
            // Blank lines before the first document are no document.
            if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) return;
            InicioDocumento();
            if (!erro_.empty()) return;
        }
        if (!AlimentaDescricao(**descricao_, bytes)) erro_ = ErroDescricao(**descricao_);
    }

    void RecebeLado(Lado &lado) override {
        lado.global = ++lados_;
        if (TomaDesenhos(divisor_, lado.global - 1, lado.pcl) > 0)
            AvisoContado("sequencias de impressora de paginas passadas ignoradas");
        Item item{Item::Tipo::Lado, lado.documento, 0, std::move(lado), lidos_};
        fila_.Poe(std::move(item));
    }

    bool RaizFechaLado() override { return FimDeRaizFechaLado(divisor_); }

  private:
    bool TerminaDocumento() {
        if (!descricao_) return true;
        const bool ok = TerminaDescricao(**descricao_);
        if (!ok) erro_ = ErroDescricao(**descricao_);
        const int paginas = PaginasDescricao(**descricao_);
        descricao_.reset();
        if (!ok) return false;
        if (paginas == 0)
            Aviso("vazio", "documento " + std::to_string(documentos_) + " sem paginas");
        Item item{Item::Tipo::FimDocumento, documentos_, paginas, {}};
        fila_.Poe(std::move(item));
        return true;
    }

    void Termina() {
        TerminaDivisor(divisor_, *this);
        if (!erro_.empty() || !TerminaDocumento()) return;
        if (documentos_ == 0) {
            erro_ = "Erro: a entrada nao tem nenhum documento";
            return;
        }
        // Streams of older converters carry control bytes in their texts.
        const long controles = divisor_.controles + ControlesDescartados();
        if (controles > 0)
            Aviso("controle", std::to_string(controles) + " bytes de controle nao desenhados");
        if (divisor_.excedentes > 0)
            Aviso("excedentes",
                  std::to_string(divisor_.excedentes) +
                      " desenhos de sequencias de impressora alem do limite de uma pagina"
                      " nao desenhados");
        if (!divisor_.fila.empty())
            Aviso("sobra", "sequencias de impressora depois da ultima pagina ignoradas");
    }

    FilaLimitada<Item> &fila_;
    Divisor divisor_;
    std::optional<std::unique_ptr<Descricao, void (*)(Descricao *)>> descricao_;
    std::string erro_;
    int documentos_ = 0;
    long lados_ = 0;
    long lidos_ = 0;
};

// The drawing side of the run: every side on the PDF and the PNG images.
class Desenho {
  public:
    Desenho(const Opcoes &o, long tamanho_entrada)
        : o_(o),
          fontes_pdf_(1.0),
          imagens_(o.imagens, o.imagens_absolutas),
          alvo_pdf_{nullptr, fontes_pdf_, imagens_, o.modulo * 72, true, {}, {}, {}},
          tamanho_entrada_(tamanho_entrada) {}

    ~Desenho() { AbandonaPdf(pdf_); }

    bool Comeca() {
        if (!o_.saida.empty() && !AbrePdfSaida(o_, pdf_, o_.saida, erro_)) return false;
        if (!o_.png.empty()) {
            struct stat st;
            if (stat(o_.png.c_str(), &st) != 0 && mkdir(o_.png.c_str(), 0777) != 0) {
                erro_ = "Erro na criacao da pasta [" + o_.png + "]";
                return false;
            }
            if (stat(o_.png.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                erro_ = "Erro: --png pede uma pasta, e [" + o_.png + "] nao e uma";
                return false;
            }
            png_.emplace(o_, o_.saida.empty() && o_.por_job.empty());
        }
        IniciaProgresso(progresso_, !o_.quieto && isatty(2), tamanho_entrada_, Relogio::now());
        return true;
    }

    const std::string &Erro() const { return erro_; }

    // False once the run cannot go on.
    bool Recebe(Item &item) {
        switch (item.tipo) {
            case Item::Tipo::Documento:
                ++totais_.documentos;
                if (!o_.por_job.empty())
                    return AbrePdfSaida(o_, pdf_, NomeDoJob(o_.por_job, item.documento), erro_);
                return true;
            case Item::Tipo::FimDocumento:
                if (o_.por_job.empty()) return true;
                if (pdf_.paginas == 0) {
                    AbandonaPdf(pdf_);
                    return true;
                }
                if (!FechaPdf(pdf_, erro_)) return false;
                ++totais_.arquivos;
                return true;
            case Item::Tipo::Lado:
                lidos_ = item.lidos;
                return Desenha(std::move(item.lado));
        }
        return true;
    }

    bool Termina() {
        if (png_ && !png_->Termina(erro_)) return false;
        if (!o_.saida.empty()) {
            if (pdf_.paginas == 0) {
                erro_ = "Erro: a entrada nao tem nenhuma pagina";
                return false;
            }
            if (!FechaPdf(pdf_, erro_)) return false;
        }
        MostraProgresso(true);
        return true;
    }

    void Resumo() {
        EscreveAvisosContados();
        Diz(LinhaResumo(totais_, TotalAvisos(), o_));
    }

  private:
    bool Desenha(Lado &&lado) {
        ++totais_.lados;
        if (pdf_.cr != nullptr) {
            AbrePaginaPdf(pdf_, lado.largura, lado.altura);
            alvo_pdf_.cr = pdf_.cr;
            DesenhaLado(lado, alvo_pdf_);
            FechaPaginaPdf(pdf_, lado.documento, lado.duplex);
            erro_ = ErroDeDesenho(alvo_pdf_, lado);
            if (!erro_.empty()) return false;
        }
        if (png_ && lado.global >= o_.png_de && (o_.png_ate < 0 || lado.global <= o_.png_ate) &&
            !png_->Poe(std::make_shared<const Lado>(std::move(lado)))) {
            // The first failure's message comes from the factory.
            png_->Termina(erro_);
            return false;
        }
        MostraProgresso(false);
        return true;
    }

    void MostraProgresso(bool fim) {
        if (o_.quieto) return;
        const std::string t =
            fim ? FimProgresso(progresso_)
                : AvancaProgresso(progresso_, lidos_, totais_.lados, Relogio::now());
        if (t.empty()) return;
        std::fputs(t.c_str(), stderr);
        std::fflush(stderr);
    }

    const Opcoes &o_;
    ArquivoPdf pdf_;
    Fontes fontes_pdf_;
    Imagens imagens_;
    Alvo alvo_pdf_;
    // A side drawn on the PDF too is warned about there, once.
    std::optional<FabricaPng> png_;
    std::string erro_;
    Totais totais_;
    long tamanho_entrada_;  // of an input file, else 0
    long lidos_ = 0;
    Progresso progresso_;
};

}  // namespace

int ExecutaFolimarPdf(int argc, char **argv) {
    Opcoes o;
    const int r = LeOpcoes(argc, argv, o);
    if (r <= 0) return r == 0 ? 0 : 255;
    SilenciaAvisos(o.quieto);
    if (o.junta) return ExecutaJunta(o);

    // Whatever way the run ends, the libraries' process-wide state goes
    // back last.
    struct Bibliotecas {
        ~Bibliotecas() {
            LiberaFaces();
            LiberaBibliotecas();
        }
    } bibliotecas;
    std::string erro;
    if (!CarregaFaces(erro)) {
        Diz(erro);
        return 255;
    }
    Entrada entrada;
    if (!AbreEntrada(o.entrada, entrada, erro)) {
        Diz(erro);
        return 255;
    }
    struct stat st;
    if (::fstat(entrada.leitor->fd, &st) == 0 && S_ISREG(st.st_mode)) {
        o.entrada_arquivo = true;
        o.entrada_dispositivo = st.st_dev;
        o.entrada_inode = st.st_ino;
    }
    // Reading and parsing on one thread, drawing on this one: the two take
    // about the same order of time per page, and cairo's PDF surface is one
    // stream that only one thread can draw on.
    int status = 0;
    {
        Desenho desenho(o, o.entrada_arquivo ? static_cast<long>(st.st_size) : 0);
        if (!desenho.Comeca()) {
            Diz(desenho.Erro());
            FechaEntrada(entrada);
            return 255;
        }
        // Reading and parsing run ahead of the drawing by a few sides at most.
        FilaLimitada<Item> fila(64);
        LeituraDoFluxo leitura(fila);
        std::thread leitor = IniciaThread([&] { leitura.Executa(entrada); });
        bool ok = true;
        Item item;
        while (fila.Tira(item)) {
            if (ok && !desenho.Recebe(item)) {
                ok = false;
                fila.Para();
            }
        }
        leitor.join();
        if (!leitura.Erro().empty()) {
            Diz(leitura.Erro());
            status = 255;
        } else if (!ok || !desenho.Termina()) {
            Diz(desenho.Erro());
            status = 255;
        } else if (!o.quieto) {
            desenho.Resumo();
        }
    }
    FechaEntrada(entrada);
    return StatusEstrito(status, TotalAvisos(), o);
}
