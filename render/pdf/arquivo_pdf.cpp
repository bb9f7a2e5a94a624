#include "render/pdf/arquivo_pdf.h"

#include <cairo-pdf.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include <cstdlib>

#include "base/buffer.h"
#include "base/descritores.h"
#include "base/escrita.h"
#include "render/pdf/junta.h"
#include "render/pdf/versao.h"

namespace {

// Every file is written through its descriptor by the one write loop
// (base/escrita), not stdio: a write cut short by a signal goes on, and a
// FIFO or device (or a standard output the caller made non-blocking) that is
// full for now is waited for, not given up on. Blocks of 64 KiB go out at a
// time.
constexpr size_t kBlocoSaida = 1 << 16;

bool Esvazia(ArquivoPdf &pdf) {
    if (pdf.arquivo == nullptr || pdf.pendente.usado == 0) return true;
    const int fd = pdf.arquivo == stdout ? STDOUT_FILENO : fileno(pdf.arquivo);
    const bool ok = EscreveTudo(fd, pdf.pendente.bytes.get(), pdf.pendente.usado);
    EsvaziaBuffer(pdf.pendente);
    return ok;
}

cairo_status_t Escreve(void *closure, const unsigned char *dados, unsigned int n) {
    auto &pdf = *static_cast<ArquivoPdf *>(closure);
    if (!pdf.falhou) {
        if (pdf.selo) pdf.selo->Anexa(std::string_view(reinterpret_cast<const char *>(dados), n));
        AnexaBuffer(pdf.pendente, std::string_view(reinterpret_cast<const char *>(dados), n));
        if (pdf.pendente.usado >= kBlocoSaida && !Esvazia(pdf)) pdf.falhou = true;
    }
    return pdf.falhou ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
}

void Destroi(ArquivoPdf &pdf) {
    if (pdf.cr != nullptr && cairo_status(pdf.cr) != CAIRO_STATUS_SUCCESS) pdf.falhou = true;
    if (pdf.cr != nullptr) cairo_destroy(pdf.cr);
    pdf.cr = nullptr;
    if (pdf.superficie != nullptr) {
        cairo_surface_finish(pdf.superficie);
        if (cairo_surface_status(pdf.superficie) != CAIRO_STATUS_SUCCESS) pdf.falhou = true;
        cairo_surface_destroy(pdf.superficie);
    }
    pdf.superficie = nullptr;
}

// An unnamed file in the target's folder (O_TMPFILE): whatever ends the run,
// a signal included, it leaves nothing behind until it is given a name. Its
// name comes through /proc, which is checked first; without either, a named
// temporary file stands in, removed on every failure the run sees.
int ArquivoSemNome(const std::string &destino, int pasta_fd = AT_FDCWD) {
    const size_t barra = destino.rfind('/');
    const std::string pasta = barra == std::string::npos ? "."
                              : barra == 0               ? "/"
                                                         : destino.substr(0, barra);
    const int fd = ::openat(pasta_fd, pasta.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Gives the unnamed file the target's name: straight when the name is free
// (a run killed at any moment leaves the whole file or nothing), else a
// name beside the target first, then the target's, replacing what stood
// there in one step.
bool DaNome(int fd, const std::string &destino, int pasta_fd = AT_FDCWD) {
    const std::string origem = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, origem.c_str(), pasta_fd, destino.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != EEXIST) return false;
    for (unsigned tentativa = 0; tentativa < 100; ++tentativa) {
        const std::string nome =
            destino + "." + std::to_string(::getpid()) + "-" + std::to_string(tentativa);
        if (::linkat(AT_FDCWD, origem.c_str(), pasta_fd, nome.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        if (::renameat(pasta_fd, nome.c_str(), pasta_fd, destino.c_str()) != 0) {
            ::unlinkat(pasta_fd, nome.c_str(), 0);
            return false;
        }
        return true;
    }
    return false;
}

cairo_status_t EscrevePng(void *closure, const unsigned char *dados, unsigned int n) {
    return std::fwrite(dados, 1, n, static_cast<FILE *>(closure)) == n ? CAIRO_STATUS_SUCCESS
                                                                       : CAIRO_STATUS_WRITE_ERROR;
}

// cairo's PDF surface of `pdf`, writing into `arquivo`'s file.
void CriaSuperficie(ArquivoPdf &pdf, ArquivoPdf &arquivo) {
    pdf.superficie = cairo_pdf_surface_create_for_stream(Escreve, &arquivo, 612, 792);
    cairo_pdf_surface_set_metadata(pdf.superficie, CAIRO_PDF_METADATA_CREATOR,
                                   "folimar-pdf " FOLIMAR_VERSAO);
    pdf.cr = cairo_create(pdf.superficie);
}

}  // namespace

bool GravaPng(cairo_surface_t *imagem, const std::string &destino, std::string &erro) {
    // Where no unnamed file can be made, a named one of this process stands
    // in (created with the usual mode: the PNG threads must not touch the
    // process's umask) and is removed on failure.
    static std::atomic<unsigned> numero{0};
    std::string temporario;
    int fd = ArquivoSemNome(destino);
    if (fd < 0) {
        temporario = destino + "." + std::to_string(::getpid()) + "-" + std::to_string(numero++);
        fd = ::open(temporario.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    FILE *f = fd < 0 ? nullptr : fdopen(fd, "wb");
    bool ok = f != nullptr;
    if (f == nullptr && fd >= 0) ::close(fd);
    if (ok) {
        ok = cairo_surface_write_to_png_stream(imagem, EscrevePng, f) == CAIRO_STATUS_SUCCESS &&
             std::fflush(f) == 0;
        if (ok && temporario.empty()) ok = DaNome(fileno(f), destino);
        if (std::fclose(f) != 0) ok = false;
        if (ok && !temporario.empty()) ok = std::rename(temporario.c_str(), destino.c_str()) == 0;
    }
    if (!ok && !temporario.empty()) ::unlink(temporario.c_str());
    if (!ok) erro = "Erro na gravacao do arquivo [" + destino + "]";
    return ok;
}

bool AbreArquivoPdf(ArquivoPdf &pdf, const std::string &destino, std::string &erro) {
    pdf = ArquivoPdf{};
    pdf.destino = destino;
    struct stat st;
    if (destino == "-") {
        pdf.arquivo = stdout;
    } else if (stat(destino.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // A device or a FIFO (/dev/null, a pipe to a printer) is written
        // to where it is: renaming a file over it would replace it.
        const int fd = open(destino.c_str(), O_WRONLY | O_CLOEXEC);
        pdf.arquivo = fd < 0 ? nullptr : fdopen(fd, "wb");
        if (pdf.arquivo == nullptr) {
            if (fd >= 0) close(fd);
            erro = "Erro na criacao do arquivo [" + destino + "]";
            return false;
        }
    } else {
        int fd = ArquivoSemNome(destino);
        if (fd >= 0) {
            pdf.sem_nome = true;
        } else {
            std::string modelo = destino + ".XXXXXX";
            fd = mkstemp(modelo.data());
            if (fd < 0) {
                erro = "Erro na criacao do arquivo [" + destino + "]";
                return false;
            }
            // mkstemp makes the file private; the PDF gets the usual mode.
            const mode_t mascara = umask(0);
            umask(mascara);
            fchmod(fd, 0666 & ~mascara);
            pdf.temporario = modelo;
        }
        pdf.arquivo = fdopen(fd, "wb");
        if (pdf.arquivo == nullptr) {
            close(fd);
            if (!pdf.temporario.empty()) unlink(pdf.temporario.c_str());
            erro = "Erro na criacao do arquivo [" + destino + "]";
            return false;
        }
    }
    return true;
}

bool EscreveArquivoPdf(ArquivoPdf &pdf, std::string_view bytes) {
    if (bytes.size() > 0xffffffffu) return false;
    return Escreve(&pdf, reinterpret_cast<const unsigned char *>(bytes.data()),
                   static_cast<unsigned int>(bytes.size())) == CAIRO_STATUS_SUCCESS;
}

std::string PastaDaParte(const std::string &destino) {
    struct stat st;
    if (destino != "-" && !(stat(destino.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) {
        const size_t barra = destino.rfind('/');
        return barra == std::string::npos ? "." : barra == 0 ? "/" : destino.substr(0, barra);
    }
    const char *tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

namespace {

bool AbreArquivoParte(ArquivoPdf &pdf, const std::string &pasta, std::string &erro) {
    pdf = ArquivoPdf{};
    pdf.destino = pasta;
    // Unnamed from the start; where the folder cannot hold an unnamed file,
    // a named one loses its name at once.
    int fd = ::open(pasta.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string modelo = pasta + "/.folimar-parte-XXXXXX";
        fd = mkostemp(modelo.data(), O_CLOEXEC);
        if (fd >= 0) unlink(modelo.c_str());
    }
    pdf.arquivo = fd < 0 ? nullptr : fdopen(fd, "w+b");
    if (pdf.arquivo == nullptr) {
        const int porque = errno;
        if (fd >= 0) close(fd);
        erro = ComMotivo("Erro na criacao de um arquivo temporario em [" + pasta + "]", porque);
        return false;
    }
    return true;
}

}  // namespace

bool AbreParte(ArquivoPdf &pdf, const std::string &pasta, std::string &erro) {
    if (!AbreArquivoParte(pdf, pasta, erro)) return false;
    CriaSuperficie(pdf, pdf);
    return true;
}

bool AbreParteNomeada(ArquivoPdf &pdf, const std::string &destino, std::string &erro) {
    if (!AbreArquivoPdf(pdf, destino, erro)) return false;
    pdf.selo = std::make_unique<Selador>();
    if (!pdf.selo->Pronto()) {
        AbandonaPdf(pdf);
        erro = "Erro: sem MD5 para conferir as partes";
        return false;
    }
    CriaSuperficie(pdf, pdf);
    return true;
}

int ArquivoDeParte(const std::string &pasta, std::string &erro) {
    ArquivoPdf pdf;
    if (!AbreArquivoParte(pdf, pasta, erro)) return -1;
    const int fd = ::fcntl(fileno(pdf.arquivo), F_DUPFD_CLOEXEC, 0);
    const int porque = errno;
    std::fclose(pdf.arquivo);
    if (fd < 0)
        erro = ComMotivo("Erro na criacao de um arquivo temporario em [" + pasta + "]", porque);
    return fd;
}

bool AbreParteEm(ArquivoPdf &pdf, int fd, std::string &erro) {
    pdf = ArquivoPdf{};
    const int copia = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    pdf.arquivo = copia < 0 ? nullptr : fdopen(copia, "wb");
    if (pdf.arquivo == nullptr) {
        const int porque = errno;
        if (copia >= 0) ::close(copia);
        erro = ComMotivo("Erro na gravacao de um arquivo temporario", porque);
        return false;
    }
    CriaSuperficie(pdf, pdf);
    return true;
}

bool TerminaParte(ArquivoPdf &pdf, std::string &erro) {
    Destroi(pdf);
    if (!Esvazia(pdf)) pdf.falhou = true;
    if (pdf.falhou) {
        erro = "Erro na gravacao de um arquivo temporario em [" + pdf.destino + "]";
        return false;
    }
    return true;
}

int DescritorDaParte(const ArquivoPdf &pdf) {
    return pdf.arquivo == nullptr ? -1 : fileno(pdf.arquivo);
}

bool AbrePdf(ArquivoPdf &pdf, const std::string &destino, std::string &erro) {
    if (!AbreArquivoPdf(pdf, destino, erro)) return false;
    pdf.parte = std::make_unique<ArquivoPdf>();
    if (!AbreArquivoParte(*pdf.parte, PastaDaParte(destino), erro)) {
        AbandonaPdf(pdf);
        return false;
    }
    CriaSuperficie(pdf, *pdf.parte);
    return true;
}

bool AbrePdfNaPasta(ArquivoPdf &pdf, int pasta_fd, const std::string &pasta,
                    const std::string &nome, std::string &erro) {
    pdf = ArquivoPdf{};
    pdf.destino = pasta + "/" + nome;
    pdf.pasta_fd = pasta_fd;
    pdf.nome = nome;
    int fd = ArquivoSemNome(nome, pasta_fd);
    if (fd >= 0) {
        pdf.sem_nome = true;
    } else {
        // A named temporary file of this process stands in, made where no
        // name was before it.
        for (unsigned n = 0; fd < 0 && n < 100; ++n) {
            pdf.temporario = nome + "." + std::to_string(::getpid()) + "-t" + std::to_string(n);
            fd = ::openat(pasta_fd, pdf.temporario.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) pdf.temporario.clear();
    }
    pdf.arquivo = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (pdf.arquivo == nullptr) {
        if (fd >= 0) ::close(fd);
        if (!pdf.temporario.empty()) ::unlinkat(pasta_fd, pdf.temporario.c_str(), 0);
        pdf.temporario.clear();
        erro = "Erro na criacao do arquivo [" + pdf.destino + "]";
        return false;
    }
    pdf.parte = std::make_unique<ArquivoPdf>();
    if (!AbreArquivoParte(*pdf.parte, PastaDaParte(pdf.destino), erro)) {
        AbandonaPdf(pdf);
        return false;
    }
    CriaSuperficie(pdf, *pdf.parte);
    return true;
}

void AbrePaginaPdf(ArquivoPdf &pdf, double largura, double altura) {
    cairo_pdf_surface_set_size(pdf.superficie, largura, altura);
}

void FechaPaginaPdf(ArquivoPdf &pdf, int documento, bool duplex) {
    cairo_show_page(pdf.cr);
    ++pdf.paginas;
    if (pdf.documentos.empty() || pdf.documentos.back().documento != documento)
        pdf.documentos.push_back({documento, 0, duplex});
    ++pdf.documentos.back().lados;
}

namespace {

// The part drawn, joined into the file: the one place the document-level
// structure of the PDF is written.
bool JuntaAParte(ArquivoPdf &pdf, std::string &erro) {
    ArquivoPdf &parte = *pdf.parte;
    RegistroParte r;
    r.primeiro_lado = pdf.paginas > 0 ? 1 : 0;
    r.ultimo_lado = r.total_lados = pdf.paginas;
    r.documentos = pdf.documentos;
    Destroi(pdf);
    // What cairo held for the pages goes back before the join: the run's
    // peak stays that of the drawing.
    // A bill's file of --per-key is one of thousands, each small: giving
    // the memory back and faulting it in again for the next one would cost
    // more than the drawing.
    if (pdf.pasta_fd == AT_FDCWD) malloc_trim(0);
    if (pdf.falhou || parte.falhou || !Esvazia(parte)) {
        erro = "Erro na gravacao de um arquivo temporario em [" + parte.destino + "]";
        return false;
    }
    OpcoesJunta o;
    o.info.titulo = pdf.titulo.empty() ? TituloDoPdf(pdf.destino) : pdf.titulo;
    o.info.assunto = pdf.assunto;
    o.confere_divisao = false;
    ResultadoJunta resultado;
    const bool ok = Junta(
        {{parte.destino, DescritorDaParte(parte), &r}}, o,
        [&pdf](std::string_view b) { return EscreveArquivoPdf(pdf, b); }, resultado, erro);
    AbandonaPdf(parte);
    pdf.parte.reset();
    if (!ok && !pdf.falhou) return false;  // the joiner's message
    return true;                           // a failed write: FechaPdf says so
}

}  // namespace

bool FechaPdf(ArquivoPdf &pdf, std::string &erro) {
    if (pdf.parte && !JuntaAParte(pdf, erro)) {
        AbandonaPdf(pdf);
        return false;
    }
    Destroi(pdf);
    if (pdf.selo) {
        // The seal of every byte before it, itself not sealed.
        const std::string selo = pdf.selo->Linha();
        pdf.selo.reset();
        if (!pdf.falhou && !EscreveArquivoPdf(pdf, selo)) pdf.falhou = true;
    }
    if (!pdf.falhou && !Esvazia(pdf)) pdf.falhou = true;
    if (pdf.arquivo != nullptr && pdf.arquivo != stdout) {
        if (!pdf.falhou && pdf.sem_nome &&
            !(pdf.pasta_fd == AT_FDCWD ? DaNome(fileno(pdf.arquivo), pdf.destino)
                                       : DaNome(fileno(pdf.arquivo), pdf.nome, pdf.pasta_fd)))
            pdf.falhou = true;
        if (std::fclose(pdf.arquivo) != 0) pdf.falhou = true;
    }
    pdf.arquivo = nullptr;
    if (!pdf.falhou && !pdf.temporario.empty() &&
        ::renameat(pdf.pasta_fd, pdf.temporario.c_str(), pdf.pasta_fd,
                   (pdf.pasta_fd == AT_FDCWD ? pdf.destino : pdf.nome).c_str()) != 0)
        pdf.falhou = true;
    if (pdf.falhou) {
        if (!pdf.temporario.empty()) ::unlinkat(pdf.pasta_fd, pdf.temporario.c_str(), 0);
        erro = pdf.destino == "-" ? "Erro na gravacao da saida"
                                  : "Erro na gravacao do arquivo [" + pdf.destino + "]";
        return false;
    }
    return true;
}

void AbandonaPdf(ArquivoPdf &pdf) {
    // What the surface still writes into the part is dropped.
    if (pdf.parte) pdf.parte->falhou = true;
    if (pdf.cr != nullptr) cairo_destroy(pdf.cr);
    pdf.cr = nullptr;
    if (pdf.superficie != nullptr) {
        // Finishing would write the rest of the file; it is dropped instead.
        pdf.falhou = true;
        cairo_surface_finish(pdf.superficie);
        cairo_surface_destroy(pdf.superficie);
        pdf.superficie = nullptr;
    }
    if (pdf.arquivo == stdout) Esvazia(pdf);
    if (pdf.arquivo != nullptr && pdf.arquivo != stdout) std::fclose(pdf.arquivo);
    pdf.arquivo = nullptr;
    if (!pdf.temporario.empty()) ::unlinkat(pdf.pasta_fd, pdf.temporario.c_str(), 0);
    pdf.temporario.clear();
    if (pdf.parte) {
        AbandonaPdf(*pdf.parte);
        pdf.parte.reset();
    }
}
