#include "render/folimar_pdf.h"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/diag.h"
#include "render/arquivo_pdf.h"
#include "render/avisos.h"
#include "render/descricao.h"
#include "render/desenho.h"
#include "render/divisor.h"
#include "render/entrada.h"
#include "render/fontes.h"
#include "render/imagens.h"
#include "render/versao.h"

namespace {

// One line for the user; the line feed is added.
void Diz(std::string_view texto) {
    std::string linha(texto);
    linha += '\n';
    Mensagem(linha);
}

struct Opcoes {
    std::string entrada = "-";
    std::string saida;    // -o
    std::string por_job;  // --per-job
    std::string png;      // --png
    double dpi = 150;
    long png_de = 1, png_ate = -1;  // --png-pages, -1 no bound
    std::string imagens = ".";
    double modulo = 0.01;  // inches
    bool quieto = false;
    // The input file, when it is one: no output may be written over it.
    bool entrada_arquivo = false;
    dev_t entrada_dispositivo = 0;
    ino_t entrada_inode = 0;
};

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

const char kUso[] =
    "Uso: folimar-pdf [opcoes] [ENTRADA]\n"
    "Desenha em PDF (e PNG) a saida do folimar: ENTRADA, ou a entrada padrao quando\n"
    "ausente ou -.\n"
    "\n"
    "  -o, --output ARQUIVO     o PDF de todos os documentos (- para a saida padrao,\n"
    "                           que e o destino quando nada mais e pedido)\n"
    "      --per-job MODELO     um PDF por documento, MODELO com um %d, como conta-%03d.pdf\n"
    "      --png PASTA          um PNG por pagina, PASTA/pagina-000001.png ...\n"
    "      --png-pages N[-M]    so as paginas N a M em PNG\n"
    "      --dpi N              resolucao dos PNG (padrao 150)\n"
    "      --images PASTA       onde procurar as imagens (padrao a pasta atual)\n"
    "      --module POLEGADAS   modulo estreito dos codigos de barras (padrao 0.01)\n"
    "  -q, --quiet              sem avisos, progresso nem resumo\n"
    "      --help               esta ajuda\n"
    "      --version            a versao\n";

bool LeNumeroOpcao(const char *texto, double minimo, double maximo, double &v) {
    char *fim = nullptr;
    v = std::strtod(texto, &fim);
    return fim != texto && *fim == '\0' && std::isfinite(v) && v >= minimo && v <= maximo;
}

// A file name pattern with exactly one integer conversion (%d, %03d, ...).
bool ModeloValido(const std::string &m) {
    int conversoes = 0;
    for (size_t i = 0; i < m.size(); ++i) {
        if (m[i] != '%') continue;
        if (i + 1 < m.size() && m[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        if (j < m.size() && m[j] == '0') ++j;
        size_t digitos = 0;
        while (j < m.size() && m[j] >= '0' && m[j] <= '9' && digitos < 2) {
            ++j;
            ++digitos;
        }
        if (j >= m.size() || m[j] != 'd') return false;
        ++conversoes;
        i = j;
    }
    return conversoes == 1;
}

std::string NomeDoJob(const std::string &modelo, int documento) {
    char nome[4096];
    std::snprintf(nome, sizeof nome, modelo.c_str(), documento);
    return nome;
}

bool LeIntervalo(const char *texto, long &de, long &ate) {
    char *fim = nullptr;
    de = std::strtol(texto, &fim, 10);
    if (fim == texto || de < 1) return false;
    if (*fim == '\0') {
        ate = de;
        return true;
    }
    if (*fim != '-') return false;
    const char *resto = fim + 1;
    ate = std::strtol(resto, &fim, 10);
    return fim != resto && *fim == '\0' && ate >= de;
}

// 1 to go on, 0 to end with status 0 (help, version), -1 for a usage error.
int LeOpcoes(int argc, char **argv, Opcoes &o) {
    enum { kPorJob = 256, kPng, kPngPaginas, kDpi, kImagens, kModulo, kAjuda, kVersao };
    static const option longas[] = {
        {"output", required_argument, nullptr, 'o'},
        {"per-job", required_argument, nullptr, kPorJob},
        {"png", required_argument, nullptr, kPng},
        {"png-pages", required_argument, nullptr, kPngPaginas},
        {"dpi", required_argument, nullptr, kDpi},
        {"images", required_argument, nullptr, kImagens},
        {"module", required_argument, nullptr, kModulo},
        {"quiet", no_argument, nullptr, 'q'},
        {"help", no_argument, nullptr, kAjuda},
        {"version", no_argument, nullptr, kVersao},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    optind = 1;
    for (;;) {
        const int c = getopt_long(argc, argv, ":o:q", longas, nullptr);
        if (c == -1) break;
        double v;
        switch (c) {
            case 'o':
                o.saida = optarg;
                break;
            case kPorJob:
                if (!ModeloValido(optarg)) {
                    Diz(std::string("Erro: modelo de --per-job sem um %d [") + optarg + "]");
                    return -1;
                }
                o.por_job = optarg;
                break;
            case kPng:
                o.png = optarg;
                break;
            case kPngPaginas:
                if (!LeIntervalo(optarg, o.png_de, o.png_ate)) {
                    Diz(std::string("Erro: intervalo de paginas invalido [") + optarg + "]");
                    return -1;
                }
                break;
            case kDpi:
                if (!LeNumeroOpcao(optarg, 10, 2400, v)) {
                    Diz(std::string("Erro: resolucao invalida (10 a 2400) [") + optarg + "]");
                    return -1;
                }
                o.dpi = v;
                break;
            case kImagens:
                o.imagens = optarg;
                break;
            case kModulo:
                if (!LeNumeroOpcao(optarg, 0.001, 1, v)) {
                    Diz(std::string("Erro: modulo invalido (0.001 a 1 polegada) [") + optarg + "]");
                    return -1;
                }
                o.modulo = v;
                break;
            case 'q':
                o.quieto = true;
                break;
            case kAjuda:
                std::fputs(kUso, stdout);
                return 0;
            case kVersao:
                std::fputs("folimar-pdf " FOLIMAR_VERSAO "\n", stdout);
                return 0;
            case ':':
                Diz(std::string("Erro: a opcao [") + argv[optind - 1] + "] pede um valor");
                return -1;
            default:
                Diz(std::string("Erro: opcao desconhecida [") + argv[optind - 1] + "]");
                std::fputs("Uso: folimar-pdf [opcoes] [ENTRADA] (folimar-pdf --help)\n", stderr);
                return -1;
        }
    }
    if (optind < argc) o.entrada = argv[optind++];
    if (optind < argc) {
        Diz(std::string("Erro: argumento a mais [") + argv[optind] + "]");
        return -1;
    }
    if (!o.saida.empty() && !o.por_job.empty()) {
        Diz("Erro: --output e --per-job nao vao juntas");
        return -1;
    }
    if (o.saida.empty() && o.por_job.empty() && o.png.empty()) o.saida = "-";
    if (o.saida == "-" && isatty(1)) {
        Diz("Erro: a saida padrao e um terminal; de o PDF com -o ARQUIVO");
        return -1;
    }
    return 1;
}

// What the reading thread hands to the drawing one, in stream order.
struct Item {
    enum class Tipo { Documento, Lado, FimDocumento } tipo;
    int documento = 0;
    int paginas = 0;  // of a document that ended
    Lado lado;
};

// A bounded queue between the two threads: reading and parsing run ahead of
// the drawing by a few sides at most, so memory stays flat.
class Fila {
  public:
    void Poe(Item &&item) {
        std::unique_lock<std::mutex> g(trava_);
        cheia_.wait(g, [this] { return itens_.size() < kMaximo || parada_; });
        if (parada_) return;
        itens_.push_back(std::move(item));
        vazia_.notify_one();
    }
    bool Tira(Item &item) {
        std::unique_lock<std::mutex> g(trava_);
        vazia_.wait(g, [this] { return !itens_.empty() || fechada_; });
        if (itens_.empty()) return false;
        item = std::move(itens_.front());
        itens_.pop_front();
        cheia_.notify_one();
        return true;
    }
    // No more items will come.
    void Fecha() {
        std::lock_guard<std::mutex> g(trava_);
        fechada_ = true;
        vazia_.notify_all();
    }
    // The drawing gave up: the reading stops at its next item.
    void Para() {
        std::lock_guard<std::mutex> g(trava_);
        parada_ = true;
        cheia_.notify_all();
    }
    bool Parada() {
        std::lock_guard<std::mutex> g(trava_);
        return parada_;
    }

  private:
    static constexpr size_t kMaximo = 64;
    std::mutex trava_;
    std::condition_variable cheia_, vazia_;
    std::deque<Item> itens_;
    bool fechada_ = false;
    bool parada_ = false;
};

// The reading side of the run: the stream through the splitter and the
// parser, every document and complete side into the queue.
class LeituraDoFluxo : public DestinoXml, public ReceptorLados {
  public:
    explicit LeituraDoFluxo(Fila &fila) : fila_(fila) {}

    void Executa(Entrada &entrada) {
        std::string_view bloco;
        while (LeEntrada(entrada, bloco, erro_)) {
            Divide(divisor_, bloco, *this);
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
        Item item{Item::Tipo::Lado, lado.documento, 0, std::move(lado)};
        fila_.Poe(std::move(item));
    }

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

    Fila &fila_;
    Divisor divisor_;
    std::optional<std::unique_ptr<Descricao, void (*)(Descricao *)>> descricao_;
    std::string erro_;
    int documentos_ = 0;
    long lados_ = 0;
};

// PNG images take far longer per side than PDF pages (a whole page
// rasterised and compressed), and each is a surface of its own: they are
// made on a few threads of their own, a few sides queued at most.
class FabricaPng {
  public:
    FabricaPng(const Opcoes &o, bool avisa) : o_(o), avisa_(avisa) {
        const unsigned nucleos = std::thread::hardware_concurrency();
        const unsigned n = std::clamp(nucleos > 2 ? nucleos - 2 : 1u, 1u, kMaximoThreads);
        for (unsigned i = 0; i < n; ++i)
            threads_.emplace_back([this] { Executa(); });
    }
    ~FabricaPng() {
        std::string erro;
        Termina(erro);
    }

    // False once an image could not be written.
    bool Poe(std::shared_ptr<const Lado> lado) {
        std::unique_lock<std::mutex> g(trava_);
        cheia_.wait(g, [this] { return fila_.size() < kFila || !erro_.empty(); });
        if (!erro_.empty()) return false;
        fila_.push_back(std::move(lado));
        vazia_.notify_one();
        return true;
    }

    // Waits for every image; false, with the message, when one failed.
    bool Termina(std::string &erro) {
        {
            std::lock_guard<std::mutex> g(trava_);
            fim_ = true;
            vazia_.notify_all();
        }
        for (auto &t : threads_)
            t.join();
        threads_.clear();
        if (erro_.empty()) return true;
        erro = erro_;
        return false;
    }

  private:
    static constexpr unsigned kMaximoThreads = 4;
    static constexpr size_t kFila = 8;

    void Executa() {
        Fontes fontes(o_.dpi / 72.0);
        Imagens imagens(o_.imagens);
        Alvo alvo{nullptr, fontes, imagens, o_.modulo * 72, avisa_, {}, {}, {}};
        for (;;) {
            std::shared_ptr<const Lado> lado;
            {
                std::unique_lock<std::mutex> g(trava_);
                vazia_.wait(g, [this] { return !fila_.empty() || fim_; });
                if (fila_.empty()) return;
                lado = std::move(fila_.front());
                fila_.pop_front();
                cheia_.notify_one();
            }
            std::string erro;
            if (!Png(*lado, alvo, erro)) {
                std::lock_guard<std::mutex> g(trava_);
                if (erro_.empty()) erro_ = erro;
                cheia_.notify_all();
            }
        }
    }

    bool Png(const Lado &lado, Alvo &alvo, std::string &erro) {
        const double escala = o_.dpi / 72.0;
        const int w = static_cast<int>(std::ceil(lado.largura * escala));
        const int h = static_cast<int>(std::ceil(lado.altura * escala));
        cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            erro = "Erro: sem memoria para uma imagem de " + std::to_string(w) + " x " +
                   std::to_string(h) + " pixels (--dpi " +
                   std::to_string(static_cast<int>(o_.dpi)) + ")";
            return false;
        }
        cairo_t *cr = cairo_create(s);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_scale(cr, escala, escala);
        alvo.cr = cr;
        DesenhaLado(lado, alvo);
        cairo_destroy(cr);
        char nome[32];
        std::snprintf(nome, sizeof nome, "/pagina-%06ld.png", lado.global);
        const std::string caminho = o_.png + nome;
        const bool ok = GravaPng(s, caminho, erro);
        cairo_surface_destroy(s);
        return ok;
    }

    const Opcoes &o_;
    const bool avisa_;
    std::vector<std::thread> threads_;
    std::mutex trava_;
    std::condition_variable cheia_, vazia_;
    std::deque<std::shared_ptr<const Lado>> fila_;
    bool fim_ = false;
    std::string erro_;
};

// The drawing side of the run: every side on the PDF and the PNG images.
class Desenho {
  public:
    explicit Desenho(const Opcoes &o)
        : o_(o), fontes_pdf_(1.0), imagens_(o.imagens), alvo_pdf_{nullptr,  fontes_pdf_,
                                                                  imagens_, o.modulo * 72,
                                                                  true,     {},
                                                                  {},       {}} {}

    ~Desenho() { AbandonaPdf(pdf_); }

    bool Comeca() {
        if (!o_.saida.empty() && !AbrePdfSaida(o_, pdf_, o_.saida, erro_)) return false;
        if (!o_.png.empty()) {
            struct stat st;
            if (stat(o_.png.c_str(), &st) != 0 && mkdir(o_.png.c_str(), 0777) != 0) {
                erro_ = "Erro na criacao da pasta [" + o_.png + "]";
                return false;
            }
            png_.emplace(o_, o_.saida.empty() && o_.por_job.empty());
        }
        inicio_ = std::chrono::steady_clock::now();
        return true;
    }

    const std::string &Erro() const { return erro_; }

    // False once the run cannot go on.
    bool Recebe(Item &item) {
        switch (item.tipo) {
            case Item::Tipo::Documento:
                ++documentos_;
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
                ++arquivos_;
                return true;
            case Item::Tipo::Lado:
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
        Progresso(true);
        return true;
    }

    void Resumo() {
        EscreveAvisosContados();
        const long avisos = TotalAvisos();
        std::string r = "Resumo: " + std::to_string(documentos_) +
                        (documentos_ == 1 ? " documento, " : " documentos, ") +
                        std::to_string(lados_) + (lados_ == 1 ? " pagina, " : " paginas, ") +
                        std::to_string(avisos) + (avisos == 1 ? " aviso" : " avisos");
        if (!o_.saida.empty() && o_.saida != "-") r += "; PDF em " + o_.saida;
        if (!o_.por_job.empty()) r += "; " + std::to_string(arquivos_) + " PDF";
        if (!o_.png.empty()) r += "; PNG em " + o_.png;
        Diz(r);
    }

  private:
    bool Desenha(Lado &&lado) {
        ++lados_;
        if (pdf_.cr != nullptr) {
            AbrePaginaPdf(pdf_, lado.largura, lado.altura);
            alvo_pdf_.cr = pdf_.cr;
            DesenhaLado(lado, alvo_pdf_);
            FechaPaginaPdf(pdf_);
        }
        if (png_ && lado.global >= o_.png_de && (o_.png_ate < 0 || lado.global <= o_.png_ate) &&
            !png_->Poe(std::make_shared<const Lado>(std::move(lado)))) {
            // The first failure's message comes from the factory.
            png_->Termina(erro_);
            return false;
        }
        Progresso(false);
        return true;
    }

    void Progresso(bool fim) {
        if (o_.quieto || !isatty(2)) return;
        if (fim) {
            if (progresso_escrito_) std::fputs("\r\x1b[K", stderr);
            return;
        }
        const auto agora = std::chrono::steady_clock::now();
        const double decorrido = std::chrono::duration<double>(agora - inicio_).count();
        if (decorrido < 2 || agora - ultimo_ < std::chrono::milliseconds(500)) return;
        ultimo_ = agora;
        progresso_escrito_ = true;
        std::fprintf(stderr, "\r%ld paginas, %.0f paginas/s\x1b[K", lados_, lados_ / decorrido);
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
    int documentos_ = 0;
    long lados_ = 0;
    long arquivos_ = 0;
    bool progresso_escrito_ = false;
    std::chrono::steady_clock::time_point inicio_, ultimo_;
};

}  // namespace

int ExecutaFolimarPdf(int argc, char **argv) {
    Opcoes o;
    const int r = LeOpcoes(argc, argv, o);
    if (r <= 0) return r == 0 ? 0 : 255;
    SilenciaAvisos(o.quieto);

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
        Desenho desenho(o);
        if (!desenho.Comeca()) {
            Diz(desenho.Erro());
            FechaEntrada(entrada);
            return 255;
        }
        Fila fila;
        LeituraDoFluxo leitura(fila);
        std::thread leitor([&] { leitura.Executa(entrada); });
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
    return status;
}
