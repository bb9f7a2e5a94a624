#include "render/fluxo.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/lugar.h"
#include "base/threads.h"
#include "render/contagem.h"
#include "render/desenho/avisos.h"
#include "render/desenho/descricao.h"
#include "render/desenho/desenho.h"
#include "render/desenho/divisor.h"
#include "render/desenho/fontes.h"
#include "render/desenho/imagens.h"
#include "render/entrega.h"
#include "render/fabrica_png.h"
#include "render/fila.h"
#include "render/pdf/arquivo_pdf.h"
#include "render/progresso.h"
#include "render/resumo.h"

namespace {

// Opens the PDF `nome` unless it is the input.
bool AbrePdfSaida(const Opcoes &o, ArquivoPdf &pdf, const std::string &nome, std::string &erro) {
    return !SaidaEhAEntrada(o, nome, erro) && AbrePdf(pdf, nome, erro);
}

// What the reading thread hands to the drawing one, in stream order.
struct Item {
    enum class Tipo { Documento, Lado, FimDocumento } tipo;
    int documento = 0;
    int paginas = 0;  // of a document that ended
    Lado lado;
    long long lidos = 0;  // bytes of the input read when the side was complete
    // --per-key: the side's file (its number in the run) and, on the file's
    // first side, its name.
    long arquivo = 0;
    std::string nome;
};

// The reading side of the run: the stream through the splitter and the
// parser, every document and complete side into the queue. A part reads
// the sides before its own at the splitter's pace (see Divisor) and stops
// after its last one.
class LeituraDoFluxo : public DestinoXml, public ReceptorLados {
  public:
    LeituraDoFluxo(FilaLimitada<Item> &fila, const ParteDoFluxo *parte, Nomeacao *nomeacao)
        : fila_(fila), parte_(parte), nomeacao_(nomeacao) {
        if (parte_ == nullptr) return;
        if (parte_->inicio != nullptr) {
            // The sides and documents before the block it starts at, and,
            // when that block may start inside an earlier document, its
            // bytes up to the next declaration left alone.
            const Retrato &r = *parte_->inicio;
            divisor_ = r.divisor;
            documentos_ = static_cast<int>(r.documentos);
            lados_ = r.lados;
            antes_do_documento_ = r.no_meio;
        }
        ate_ = parte_->ate_achado != nullptr ? LONG_MAX : parte_->ate;
        ultima_ = parte_->ate_achado == nullptr && parte_->ultima;
        divisor_.guarda_de = parte_->de;
        divisor_.guarda_ate = ate_;
    }

    void Executa(Entrada &entrada) {
        std::string_view bloco;
        const auto le = [&] {
            if (parte_ != nullptr && parte_->le) return parte_->le(bloco, erro_);
            return LeEntrada(entrada, bloco, erro_);
        };
        while (!completa_ && le()) {
            lidos_ += static_cast<long long>(bloco.size());
            // A range's end found by the run since the last block: its
            // reading gives no block holding a byte past the end before
            // the end is found.
            if (ate_ == LONG_MAX && !ultima_ && parte_ != nullptr && parte_->ate_achado != nullptr)
                AtualizaAte();
            // The sides outside the range are passed over as the first
            // pass passes them; those of the range are split byte by byte.
            DivideContando(divisor_, bloco, *this);
            if (erro_.empty()) erro_ = divisor_.erro;
            if (!erro_.empty() || fila_.Parada()) break;
        }
        if (completa_) {
            Completa();
        } else if (erro_.empty() && !fila_.Parada()) {
            Termina();
        }
        AvisosForaDaParte(false);
        fila_.Fecha();
    }

    const std::string &Erro() const { return erro_; }
    long Controles() const { return divisor_.controles + ControlesDescartados(); }
    long Excedentes() const { return divisor_.excedentes; }
    bool Sobra() const { return sobra_; }

    void InicioDocumento() override {
        if (!erro_.empty()) return;
        if (antes_do_documento_) {
            // The earlier document's roots that ended before it are no
            // document's here.
            antes_do_documento_ = false;
            divisor_.finais.clear();
        }
        if (!TerminaDocumento()) return;
        ++documentos_;
        // A document starting where another part's sides stand is that part's.
        documento_na_parte_ = Dono(lados_);
        arquivo_no_documento_ = false;
        Foco(lados_);
        descricao_.emplace(CriaDescricao(documentos_, *this));
        if (!documento_na_parte_) return;
        Item item{Item::Tipo::Documento, documentos_, 0, {}, 0, 0, {}};
        fila_.Poe(std::move(item));
    }

    void Xml(std::string_view bytes) override {
        if (!erro_.empty() || antes_do_documento_) return;
        if (!descricao_) {
            // Blank lines before the first document are no document.
            if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) return;
            InicioDocumento();
            if (!erro_.empty()) return;
        }
        Foco(lados_);
        if (!AlimentaDescricao(**descricao_, bytes)) erro_ = ErroDescricao(**descricao_);
    }

    void RecebeLado(Lado &lado) override {
        lado.global = ++lados_;
        const long lado0 = lado.global - 1;
        Foco(lado0);
        // A document's sides before its first key are a bill of their own.
        if (nomeacao_ != nullptr && !arquivo_no_documento_) {
            ComecaDaConta(false, "", lado0);
            if (!erro_.empty()) return;
        }
        if (TomaDesenhos(divisor_, lado0, lado.pcl) > 0)
            AvisoContado("sequencias de impressora de paginas passadas ignoradas");
        // What the parser reads next belongs to the next side.
        Foco(lados_);
        if (parte_ != nullptr) {
            if (lado0 < parte_->de || lado0 >= ate_) return;
            if (!ultima_ && lados_ >= ate_) completa_ = true;
        }
        Item item{Item::Tipo::Lado, lado.documento, 0, std::move(lado), lidos_, arquivo_, {}};
        if (nome_novo_) item.nome = nome_arquivo_;
        nome_novo_ = false;
        fila_.Poe(std::move(item));
    }

    bool RaizFechaLado() override { return FimDeRaizFechaLado(divisor_); }

    void ChaveDoLado(const std::string &chave) override {
        if (nomeacao_ != nullptr) ComecaDaConta(true, chave, lados_);
    }

  private:
    // A bill starts on side `lado` (0-based): named as every process of the
    // run names it, warned about and failed by the process that draws it.
    void ComecaDaConta(bool tem_chave, const std::string &chave, long lado) {
        // A worker started at its range's document got the naming of the
        // bills before it from the run: those it reads on the way are named.
        if (parte_ != nullptr && parte_->inicio != nullptr && parte_->inicio->nomeacao &&
            lado < parte_->de)
            return;
        const InicioDeConta r = ComecaConta(*nomeacao_, documentos_, tem_chave, chave);
        arquivo_no_documento_ = true;
        if (!r.arquivo_novo) return;
        arquivo_ = nomeacao_->arquivos;
        nome_arquivo_ = r.nome;
        nome_novo_ = true;
        const bool dono = Dono(lado);
        FocoDoArquivo(dono ? arquivo_ : 0);
        if (!dono) return;
        if (!r.erro.empty()) {
            erro_ = r.erro;
            return;
        }
        if (!tem_chave)
            Aviso("sem-chave", "documento " + std::to_string(documentos_) +
                                   " sem chave nas paginas antes da primeira chave: gravadas em " +
                                   r.nome);
        if (!r.aviso.empty()) Aviso("chave", r.aviso);
    }

    // Whether the stream at `lado` (0-based: the sides before it) is this
    // run's to warn about: a part owns from its first side to the next
    // part's, the last one to the end.
    bool Dono(long lado) const {
        if (parte_ == nullptr) return true;
        return lado >= parte_->de && (ultima_ || lado < ate_);
    }
    void AtualizaAte() {
        const long ate = __atomic_load_n(parte_->ate_achado, __ATOMIC_ACQUIRE);
        if (ate < 0) return;
        ate_ = ate;
        ultima_ = ate == LONG_MAX;
        divisor_.guarda_ate = ate;
    }
    void Foco(long lado) {
        if (parte_ != nullptr) AvisosForaDaParte(!Dono(lado));
    }

    bool TerminaDocumento() {
        if (!descricao_) return true;
        const bool ok = TerminaDescricao(**descricao_);
        if (!ok) erro_ = ErroDescricao(**descricao_);
        const int paginas = PaginasDescricao(**descricao_);
        descricao_.reset();
        if (!ok) return false;
        if (!documento_na_parte_) return true;
        AvisosForaDaParte(false);
        if (paginas == 0)
            Aviso("vazio", "documento " + std::to_string(documentos_) + " sem paginas");
        Item item{Item::Tipo::FimDocumento, documentos_, paginas, {}, 0, 0, {}};
        fila_.Poe(std::move(item));
        return true;
    }

    // The part's last side was read: the document at hand ends here for
    // this part (the next part reads on).
    void Completa() {
        if (descricao_ && documento_na_parte_) {
            Item item{Item::Tipo::FimDocumento,
                      documentos_,
                      PaginasDescricao(**descricao_),
                      {},
                      0,
                      0,
                      {}};
            fila_.Poe(std::move(item));
        }
        descricao_.reset();
    }

    void Termina() {
        TerminaDivisor(divisor_, *this);
        // What is said from here on is the stream's, no bill's.
        FocoDoArquivo(0);
        if (!erro_.empty() || !TerminaDocumento()) return;
        if (documentos_ == 0) {
            erro_ = "Erro: a entrada nao tem nenhum documento";
            return;
        }
        sobra_ = !divisor_.fila.empty();
        // A worker's counts go to the run, which warns once for the stream.
        if (parte_ == nullptr || !parte_->trabalhador)
            AvisosDoFluxo(Controles(), Excedentes(), sobra_);
    }

    FilaLimitada<Item> &fila_;
    const ParteDoFluxo *parte_;
    Nomeacao *nomeacao_;
    bool arquivo_no_documento_ = false;  // a bill of the document at hand was begun
    long arquivo_ = 0;                   // the file of the bill at hand
    std::string nome_arquivo_;
    bool nome_novo_ = false;  // the next side is its file's first
    Divisor divisor_;
    std::optional<std::unique_ptr<Descricao, void (*)(Descricao *)>> descricao_;
    std::string erro_;
    int documentos_ = 0;
    long lados_ = 0;
    long long lidos_ = 0;
    bool documento_na_parte_ = true;
    bool completa_ = false;
    long ate_ = LONG_MAX;  // the range's end, once known
    bool ultima_ = true;
    bool antes_do_documento_ = false;
    bool sobra_ = false;
};

// The drawing side of the run: every side on the PDF and the PNG images.
class Desenho {
  public:
    Desenho(const Opcoes &o, const ParteDoFluxo *parte)
        : o_(o),
          parte_(parte),
          fontes_pdf_(1.0),
          imagens_(o.imagens, o.imagens_absolutas),
          alvo_pdf_{.cr = nullptr,
                    .fontes = fontes_pdf_,
                    .imagens = imagens_,
                    .modulo = o.modulo * 72,
                    .formas = true,
                    .pixels = false},
          tamanho_entrada_(o.tamanho_entrada) {}

    ~Desenho() {
        AbandonaPdf(pdf_);
        if (pasta_fd_ >= 0) ::close(pasta_fd_);
    }

    bool Comeca() {
        if (!o_.saida.empty() && !AbreSaida()) return false;
        if (!o_.por_chave.empty() && !AbrePastaDasContas()) return false;
        if (!o_.png.empty()) {
            struct stat st;
            // Workers of one run may make it at the same time.
            if (stat(o_.png.c_str(), &st) != 0 && mkdir(o_.png.c_str(), 0777) != 0 &&
                errno != EEXIST) {
                erro_ = "Erro na criacao da pasta [" + o_.png + "]";
                return false;
            }
            if (stat(o_.png.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                erro_ = "Erro: --png pede uma pasta, e [" + o_.png + "] nao e uma";
                return false;
            }
            png_.emplace(o_, o_.saida.empty() && o_.por_job.empty() && o_.por_chave.empty());
        }
        long long total = tamanho_entrada_;
        if (parte_ != nullptr && parte_->registro.total_lados > 0) {
            // The part's share of the stream, by its sides.
            const long lados = parte_->registro.ultimo_lado - parte_->registro.primeiro_lado + 1;
            total = static_cast<long long>(static_cast<double>(parte_->registro.tamanho_fluxo) *
                                           std::max(0L, lados) / parte_->registro.total_lados);
        }
        IniciaProgresso(progresso_, !o_.quieto && isatty(2), total, Relogio::now());
        return true;
    }

    const std::string &Erro() const { return erro_; }

    // False once the run cannot go on.
    bool Recebe(Item &item) {
        switch (item.tipo) {
            case Item::Tipo::Documento:
                ContaDocumento(item.documento);
                if (o_.por_job.empty()) return true;
                if (!AbrePdfSaida(o_, pdf_, NomeDoJob(o_.por_job, item.documento), erro_))
                    return false;
                ComecaArquivo();
                return true;
            case Item::Tipo::FimDocumento:
                // A bill's file never goes past its document.
                if (!o_.por_chave.empty()) return FechaArquivoDaConta();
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
                if (!o_.por_chave.empty() && !ArquivoDaConta(item)) return false;
                return Desenha(std::move(item.lado));
        }
        return true;
    }

    bool Termina() {
        if (png_ && !png_->Termina(erro_)) return false;
        if (!o_.por_chave.empty() && !TerminaContas()) return false;
        if (!o_.saida.empty() && parte_ != nullptr) {
            // A part may hold no side: the stream has fewer than parts. A
            // worker's record is the run's, which it completes with the
            // documents the worker reports (FimDaParte).
            if (!parte_->trabalhador) {
                RegistroParte r = parte_->registro;
                r.documentos = pdf_.documentos;
                GravaRegistroParte(pdf_.superficie, r);
            }
            if (!(parte_->descritor >= 0 ? TerminaParte(pdf_, erro_) : FechaPdf(pdf_, erro_)))
                return false;
        } else if (!o_.saida.empty()) {
            if (pdf_.paginas == 0) {
                erro_ = "Erro: a entrada nao tem nenhuma pagina";
                return false;
            }
            if (!FechaPdf(pdf_, erro_)) return false;
        }
        MostraProgresso(true);
        return true;
    }

    const Totais &Contas() const { return totais_; }
    const std::string &LinhasDoIndice() const { return indice_; }
    const std::vector<DocumentoDaParte> &Documentos() const { return pdf_.documentos; }

    void Resumo() {
        AvisaPaginasPng(totais_, o_);
        EscreveAvisosContados();
        Diz(LinhaResumo(totais_, TotalAvisos(), o_));
    }

  private:
    // --per-key: the folder of the bills' files, opened once; every file is
    // made in it by its descriptor.
    bool AbrePastaDasContas() {
        // Every bill's PDF compresses its fonts and images anew (zlib's
        // windows are a few hundred KiB each): kept by the allocator, not
        // mapped and unmapped for every file, which took a fifth of a run.
        mallopt(M_MMAP_THRESHOLD, 8 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        ModeloEntrega m;
        LeModeloEntrega(o_.por_chave, m, erro_);
        pasta_ = m.pasta;
        // Workers of one run may make it at the same time.
        if (::mkdir(pasta_.c_str(), 0777) != 0 && errno != EEXIST) {
            erro_ = "Erro na criacao da pasta [" + pasta_ + "]";
            return false;
        }
        pasta_fd_ = ::open(pasta_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (pasta_fd_ < 0) {
            erro_ = "Erro: --per-key pede uma pasta, e [" + pasta_ + "] nao e uma";
            return false;
        }
        return true;
    }

    // A file of its own (a document's of --per-job, a bill's of --per-key)
    // owes nothing of its bytes to the files drawn before it in the process
    // (the order of the fonts' glyph runs, the barcode parts' drawings), so
    // that whichever worker draws it makes it the same.
    void ComecaArquivo() {
        alvo_pdf_.pendentes.clear();
        LiberaFatias(alvo_pdf_);
    }

    // The side's bill's file: the one at hand, or a new one.
    bool ArquivoDaConta(const Item &item) {
        FocoDoArquivo(item.arquivo);
        if (item.arquivo == arquivo_) return true;
        if (!FechaArquivoDaConta()) return false;
        const Lado &l = item.lado;
        if (!AbrePdfNaPasta(pdf_, pasta_fd_, pasta_, item.nome, erro_)) return false;
        ComecaArquivo();
        pdf_.titulo = l.chave.empty() ? "sem chave" : ChaveMostrada(l.chave);
        pdf_.assunto = "Documento " + std::to_string(l.documento);
        arquivo_ = item.arquivo;
        atual_ = EntradaDoIndice{};
        atual_.arquivo = item.nome;
        atual_.chave = l.chave;
        atual_.documento = l.documento;
        atual_.primeiro_lado = l.global;
        return true;
    }

    bool FechaArquivoDaConta() {
        if (arquivo_ == 0) return true;
        const long arquivo = arquivo_;
        arquivo_ = 0;
        atual_.ultimo_lado = atual_.primeiro_lado + pdf_.paginas - 1;
        if (!FechaPdf(pdf_, erro_)) return false;
        if (!ResumoDoArquivo(pasta_fd_, atual_.arquivo, atual_.bytes, atual_.sha256)) {
            erro_ = "Erro na leitura do arquivo [" + pasta_ + "/" + atual_.arquivo + "]";
            return false;
        }
        feitos_.emplace_back(arquivo, std::move(atual_));
        ++totais_.arquivos;
        return true;
    }

    // The last file closed, the index's lines made (each file's warnings
    // are all in once the stream is read); a single run writes the index,
    // a worker hands its lines to the run.
    bool TerminaContas() {
        if (!FechaArquivoDaConta()) return false;
        FocoDoArquivo(0);
        for (auto &[arquivo, e] : feitos_) {
            const AvisosDoArquivo a = AvisosDe(arquivo);
            e.avisos = a.total;
            e.primeiro_aviso = a.primeiro;
            indice_ += LinhaDoIndice(e);
        }
        feitos_.clear();
        if (parte_ != nullptr) return true;
        return GravaIndice(o_.indice, indice_, erro_);
    }

    bool AbreSaida() {
        if (parte_ == nullptr) return AbrePdfSaida(o_, pdf_, o_.saida, erro_);
        if (parte_->descritor >= 0) return AbreParteEm(pdf_, parte_->descritor, erro_);
        return !SaidaEhAEntrada(o_, o_.saida, erro_) && AbreParteNomeada(pdf_, o_.saida, erro_);
    }

    // The documents begun or drawn here: a part starting inside a document
    // draws that document too.
    void ContaDocumento(long documento) {
        if (documento == ultimo_documento_) return;
        ultimo_documento_ = documento;
        ++totais_.documentos;
    }

    bool Desenha(Lado &&lado) {
        // A part's pace is that of its drawing, after it read the sides
        // before its own.
        if (totais_.lados == 0 && parte_ != nullptr) progresso_.inicio = Relogio::now();
        ++totais_.lados;
        ContaDocumento(lado.documento);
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
        if (parte_ != nullptr && parte_->feitos != nullptr)
            __atomic_add_fetch(parte_->feitos, 1, __ATOMIC_RELAXED);
        MostraProgresso(false);
        return true;
    }

    void MostraProgresso(bool fim) {
        // A worker's progress is the run's to show.
        if (o_.quieto || (parte_ != nullptr && parte_->trabalhador)) return;
        long long lidos = lidos_;
        if (parte_ != nullptr && parte_->registro.total_lados > 0) {
            // A part reads the sides before its own at the splitter's pace:
            // its share is that of its sides drawn, from the first on.
            lidos = static_cast<long long>(static_cast<double>(parte_->registro.tamanho_fluxo) *
                                           totais_.lados / parte_->registro.total_lados);
        }
        const std::string t =
            fim ? FimProgresso(progresso_)
                : AvancaProgresso(progresso_, lidos, totais_.lados, Relogio::now());
        if (t.empty()) return;
        std::fputs(t.c_str(), stderr);
        std::fflush(stderr);
    }

    const Opcoes &o_;
    const ParteDoFluxo *parte_;
    ArquivoPdf pdf_;
    // --per-key
    std::string pasta_;
    int pasta_fd_ = -1;
    long arquivo_ = 0;  // the file open, 0 none
    EntradaDoIndice atual_;
    std::vector<std::pair<long, EntradaDoIndice>> feitos_;
    std::string indice_;
    Fontes fontes_pdf_;
    Imagens imagens_;
    Alvo alvo_pdf_;
    // A side drawn on the PDF too is warned about there, once.
    std::optional<FabricaPng> png_;
    std::string erro_;
    Totais totais_;
    long long tamanho_entrada_;  // of an input file, else 0
    long long lidos_ = 0;
    Progresso progresso_;
    long ultimo_documento_ = 0;
};

}  // namespace

void AvisosDoFluxo(long controles, long excedentes, bool sobra) {
    // Streams of older converters carry control bytes in their texts.
    if (controles > 0)
        Aviso("controle", std::to_string(controles) + " bytes de controle nao desenhados");
    if (excedentes > 0)
        Aviso("excedentes", std::to_string(excedentes) +
                                " desenhos de sequencias de impressora alem do limite de uma pagina"
                                " nao desenhados");
    if (sobra) Aviso("sobra", "sequencias de impressora depois da ultima pagina ignoradas");
}

int DesenhaFluxo(const Opcoes &o, Entrada &entrada, const ParteDoFluxo *parte, FimDaParte *fim) {
    // Reading and parsing on one thread, drawing on this one: the two take
    // about the same order of time per page, and cairo's PDF surface is one
    // stream that only one thread can draw on.
    const auto falha = [fim](const std::string &erro) {
        if (fim != nullptr)
            fim->erro = erro;
        else
            Diz(erro);
        return 255;
    };
    Desenho desenho(o, parte);
    if (!desenho.Comeca()) return falha(desenho.Erro());
    // Reading and parsing run ahead of the drawing by a few sides at most.
    FilaLimitada<Item> fila(64);
    std::optional<Nomeacao> nomeacao;
    // A worker goes on naming from where its range starts.
    if (!o.por_chave.empty())
        nomeacao.emplace(parte != nullptr && parte->inicio != nullptr && parte->inicio->nomeacao
                             ? *parte->inicio->nomeacao
                             : NomeacaoDaExecucao(o));
    LeituraDoFluxo leitura(fila, parte, nomeacao ? &*nomeacao : nullptr);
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
    if (!leitura.Erro().empty()) return falha(leitura.Erro());
    if (!ok || !desenho.Termina()) return falha(desenho.Erro());
    if (fim != nullptr) {
        fim->lados = desenho.Contas().lados;
        fim->arquivos = desenho.Contas().arquivos;
        fim->documentos = desenho.Documentos();
        fim->controles = leitura.Controles();
        fim->excedentes = leitura.Excedentes();
        fim->sobra = leitura.Sobra();
        fim->indice = desenho.LinhasDoIndice();
    } else if (!o.quieto) {
        desenho.Resumo();
    }
    return 0;
}

int DesenhaParte(Opcoes &o, Entrada &entrada) {
    std::string erro;
    Contagem c;
    if (!ContaParaReler(entrada, o.entrada_arquivo, false, c, erro)) {
        Diz(erro);
        return 255;
    }
    ParteDoFluxo p;
    const Faixa f = FaixaDaParte(c.lados, o.parte_k, o.parte_n);
    p.de = f.de;
    p.ate = o.parte_k == o.parte_n ? LONG_MAX : f.ate;
    p.ultima = o.parte_k == o.parte_n;
    p.registro.k = o.parte_k;
    p.registro.n = o.parte_n;
    p.registro.primeiro_lado = f.de + 1;
    p.registro.ultimo_lado = f.ate;
    p.registro.total_lados = c.lados;
    p.registro.tamanho_fluxo = c.tamanho;
    p.registro.md5_fluxo = c.md5;
    ParteDesenhadaAqui(p.registro, DescricaoDasFaces());
    return DesenhaFluxo(o, entrada, &p, nullptr);
}
