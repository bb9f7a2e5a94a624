#include "render/folimar_pdf.h"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

constexpr size_t kBloco = 1 << 16;

struct Opcoes {
    std::string entrada = "-";
    std::string saida;        // -o
    std::string por_job;      // --per-job
    std::string png;          // --png
    double dpi = 150;
    long png_de = 1, png_ate = -1;  // --png-pages, -1 no bound
    std::string imagens = ".";
    double modulo = 0.01;     // inches
    bool quieto = false;
};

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
                    Mensagem(std::string("Erro: modelo de --per-job sem um %d [") + optarg + "]");
                    return -1;
                }
                o.por_job = optarg;
                break;
            case kPng:
                o.png = optarg;
                break;
            case kPngPaginas:
                if (!LeIntervalo(optarg, o.png_de, o.png_ate)) {
                    Mensagem(std::string("Erro: intervalo de paginas invalido [") + optarg + "]");
                    return -1;
                }
                break;
            case kDpi:
                if (!LeNumeroOpcao(optarg, 10, 2400, v)) {
                    Mensagem(std::string("Erro: resolucao invalida (10 a 2400) [") + optarg + "]");
                    return -1;
                }
                o.dpi = v;
                break;
            case kImagens:
                o.imagens = optarg;
                break;
            case kModulo:
                if (!LeNumeroOpcao(optarg, 0.001, 1, v)) {
                    Mensagem(std::string("Erro: modulo invalido (0.001 a 1 polegada) [") + optarg +
                             "]");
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
                Mensagem(std::string("Erro: a opcao [") + argv[optind - 1] + "] pede um valor");
                return -1;
            default:
                Mensagem(std::string("Erro: opcao desconhecida [") + argv[optind - 1] + "]");
                std::fputs("Uso: folimar-pdf [opcoes] [ENTRADA] (folimar-pdf --help)\n", stderr);
                return -1;
        }
    }
    if (optind < argc) o.entrada = argv[optind++];
    if (optind < argc) {
        Mensagem(std::string("Erro: argumento a mais [") + argv[optind] + "]");
        return -1;
    }
    if (!o.saida.empty() && !o.por_job.empty()) {
        Mensagem("Erro: --output e --per-job nao vao juntas");
        return -1;
    }
    if (o.saida.empty() && o.por_job.empty() && o.png.empty()) o.saida = "-";
    if (o.saida == "-" && isatty(1)) {
        Mensagem("Erro: a saida padrao e um terminal; de o PDF com -o ARQUIVO");
        return -1;
    }
    return 1;
}

// The run: documents from the splitter, sides from the parser, drawn on
// the PDF and the PNG images.
class Execucao : public DestinoXml, public ReceptorLados {
public:
    explicit Execucao(const Opcoes &o)
        : o_(o),
          fontes_pdf_(1.0),
          fontes_png_(o.dpi / 72.0),
          imagens_(o.imagens) {}

    ~Execucao() override {
        AbandonaPdf(pdf_);
    }

    bool Comeca() {
        if (!o_.saida.empty() && !AbrePdf(pdf_, o_.saida, erro_)) return false;
        if (!o_.png.empty()) {
            struct stat st;
            if (stat(o_.png.c_str(), &st) != 0 && mkdir(o_.png.c_str(), 0777) != 0) {
                erro_ = "Erro na criacao da pasta [" + o_.png + "]";
                return false;
            }
        }
        inicio_ = std::chrono::steady_clock::now();
        return true;
    }

    bool Falhou() const { return !erro_.empty(); }
    const std::string &Erro() const { return erro_; }
    Divisor &divisor() { return divisor_; }

    void InicioDocumento() override {
        if (Falhou()) return;
        if (!TerminaDocumento()) return;
        ++documentos_;
        descricao_.emplace(CriaDescricao(documentos_, *this));
        if (!o_.por_job.empty()) {
            const std::string nome = NomeDoJob(o_.por_job, documentos_);
            if (!AbrePdf(pdf_, nome, erro_)) return;
        }
    }

    void Xml(std::string_view bytes) override {
        if (Falhou()) return;
        if (!descricao_) {
            // Blank lines before the first document are no document.
            if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) return;
            InicioDocumento();
            if (Falhou()) return;
        }
        if (!AlimentaDescricao(**descricao_, bytes)) erro_ = ErroDescricao(**descricao_);
    }

    void RecebeLado(Lado &lado) override {
        if (Falhou()) return;
        lado.global = ++lados_;
        if (TomaDesenhos(divisor_, lado.global - 1, lado.pcl) > 0)
            AvisoContado("sequencias de impressora de paginas passadas ignoradas");
        if (pdf_.cr != nullptr) {
            AbrePaginaPdf(pdf_, lado.largura, lado.altura);
            Alvo alvo{pdf_.cr, fontes_pdf_, imagens_, o_.modulo * 72, {}};
            DesenhaLado(lado, alvo);
            FechaPaginaPdf(pdf_);
            if (lado.duplex) duplex_ = true;
        }
        if (!o_.png.empty() && lado.global >= o_.png_de && (o_.png_ate < 0 || lado.global <= o_.png_ate))
            Png(lado);
        Progresso(false);
    }

    // Ends the document at hand, if any: false when the run cannot go on.
    bool TerminaDocumento() {
        if (!descricao_) return true;
        const bool ok = TerminaDescricao(**descricao_);
        if (!ok) erro_ = ErroDescricao(**descricao_);
        const int paginas = PaginasDescricao(**descricao_);
        if (ok && paginas == 0) Aviso("vazio", "documento " + std::to_string(documentos_) + " sem paginas");
        descricao_.reset();
        if (!ok) return false;
        if (!o_.por_job.empty()) {
            if (pdf_.paginas == 0) {
                AbandonaPdf(pdf_);
            } else if (!FechaPdf(pdf_, erro_)) {
                return false;
            } else {
                arquivos_ += 1;
            }
        }
        return true;
    }

    bool Termina() {
        TerminaDivisor(divisor_, *this);
        if (Falhou()) return false;
        if (!TerminaDocumento()) return false;
        if (documentos_ == 0) {
            erro_ = "Erro: a entrada nao tem nenhum documento";
            return false;
        }
        if (!o_.saida.empty()) {
            if (pdf_.paginas == 0) {
                erro_ = "Erro: a entrada nao tem nenhuma pagina";
                return false;
            }
            if (!FechaPdf(pdf_, erro_)) return false;
        }
        if (divisor_.controles > 0)
            Aviso("controle", std::to_string(divisor_.controles) +
                                  " bytes de controle em linhas XML nao desenhados");
        if (!divisor_.fila.empty())
            Aviso("sobra", "sequencias de impressora depois da ultima pagina ignoradas");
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
        Mensagem(r);
    }

private:
    void Png(const Lado &lado) {
        const double escala = o_.dpi / 72.0;
        const int w = static_cast<int>(std::ceil(lado.largura * escala));
        const int h = static_cast<int>(std::ceil(lado.altura * escala));
        cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t *cr = cairo_create(s);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_scale(cr, escala, escala);
        Alvo alvo{cr, fontes_png_, imagens_, o_.modulo * 72, {}};
        DesenhaLado(lado, alvo);
        cairo_destroy(cr);
        char nome[32];
        std::snprintf(nome, sizeof nome, "/pagina-%06ld.png", lado.global);
        const std::string caminho = o_.png + nome;
        if (cairo_surface_write_to_png(s, caminho.c_str()) != CAIRO_STATUS_SUCCESS)
            erro_ = "Erro na gravacao do arquivo [" + caminho + "]";
        cairo_surface_destroy(s);
    }

    void Progresso(bool fim) {
        if (o_.quieto || !isatty(2)) return;
        const auto agora = std::chrono::steady_clock::now();
        const double decorrido = std::chrono::duration<double>(agora - inicio_).count();
        if (fim) {
            if (progresso_escrito_) std::fputs("\r\x1b[K", stderr);
            return;
        }
        if (decorrido < 2 || agora - ultimo_ < std::chrono::milliseconds(500)) return;
        ultimo_ = agora;
        progresso_escrito_ = true;
        std::fprintf(stderr, "\r%ld paginas, %.0f paginas/s\x1b[K", lados_, lados_ / decorrido);
        std::fflush(stderr);
    }

    const Opcoes &o_;
    Divisor divisor_;
    std::optional<std::unique_ptr<Descricao, void (*)(Descricao *)>> descricao_;
    ArquivoPdf pdf_;
    Fontes fontes_pdf_;
    Fontes fontes_png_;
    Imagens imagens_;
    std::string erro_;
    int documentos_ = 0;
    long lados_ = 0;
    long arquivos_ = 0;
    bool duplex_ = false;
    bool progresso_escrito_ = false;
    std::chrono::steady_clock::time_point inicio_, ultimo_;
};

}  // namespace

int ExecutaFolimarPdf(int argc, char **argv) {
    Opcoes o;
    const int r = LeOpcoes(argc, argv, o);
    if (r <= 0) return r == 0 ? 0 : 255;
    SilenciaAvisos(o.quieto);

    std::string erro;
    if (!CarregaFaces(erro)) {
        Mensagem(erro);
        return 255;
    }
    Entrada entrada;
    if (!AbreEntrada(o.entrada, entrada, erro)) {
        Mensagem(erro);
        return 255;
    }
    int status = 0;
    {
        Execucao ex(o);
        if (!ex.Comeca()) {
            Mensagem(ex.Erro());
            FechaEntrada(entrada);
            return 255;
        }
        std::unique_ptr<char[]> bloco(new char[kBloco]);
        for (;;) {
            const long n = LeEntrada(entrada, bloco.get(), kBloco, erro);
            if (n < 0) break;
            if (n == 0) break;
            Divide(ex.divisor(), std::string_view(bloco.get(), static_cast<size_t>(n)), ex);
            if (ex.Falhou()) break;
        }
        if (!erro.empty()) {
            Mensagem(erro);
            status = 255;
        } else if (ex.Falhou() || !ex.Termina()) {
            Mensagem(ex.Erro());
            status = 255;
        } else if (!o.quieto) {
            ex.Resumo();
        }
    }
    FechaEntrada(entrada);
    LiberaFaces();
    return status;
}
