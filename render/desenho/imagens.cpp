#include "render/desenho/imagens.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include <folimar/bmp.h>

#include "base/descritores.h"

namespace {

// Images kept at a time: a page uses few, and the run must not grow.
constexpr size_t kMaximo = 16;
// Larger bitmaps are no logo or signature; refusing them bounds the memory.
constexpr long long kPixelsMaximos = 64LL << 20;
// The same for colour images, at four bytes a pixel once decoded.
constexpr long long kPixelsPng = 16LL << 20;
// Pixel bytes the cache keeps over all its images, and so over one side's.
constexpr size_t kBytesGuardados = 64 << 20;
// Names an image is remembered by: another one finds it by its file.
constexpr size_t kNomesPorImagem = 16;

constexpr std::string_view kFora = "nome fora da pasta de imagens";

// Why an image file could not be opened, in words that say nothing of what
// lies outside the folder.
std::string ErroDeAbertura(int erro) {
    switch (erro) {
        case ENOENT:
        case ENOTDIR:
            return "arquivo nao encontrado";
        case EXDEV:
            return std::string(kFora);
        case ELOOP:
            return "ligacao simbolica nao aceita como imagem";
        case EACCES:
        case EPERM:
            return "sem permissao de leitura";
        case EMFILE:
        case ENFILE:
            return kSemDescritores;
        case ENOMEM:
            return "memoria insuficiente para abrir o arquivo";
        default:
            return "arquivo nao pode ser aberto";
    }
}

constexpr int kAbertura = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;

// `nome` under the folder `pasta` where the kernel cannot keep the lookup
// there: each folder of the name opened in turn, the file itself last and
// never through a link. A link where a folder stands is followed as the
// kernel would, as long as it stays under `pasta` (a ".." above it, or an
// absolute target, leaves the folder), so that a name gives the same file or
// the same refusal either way.
int AbrePorPartes(int pasta, std::string_view nome_pedido) {
    // The same bound on links followed as the kernel's.
    constexpr int kLigacoes = 40;
    std::string nome(nome_pedido);
    std::vector<int> abertas;  // the folders below `pasta` on the way, the last innermost
    const auto atual = [&] { return abertas.empty() ? pasta : abertas.back(); };
    const auto termina = [&](int resultado, int erro) {
        for (int fd : abertas)
            ::close(fd);
        errno = erro;
        return resultado;
    };
    int ligacoes = 0;
    size_t pos = 0;
    for (;;) {
        const size_t barra = nome.find('/', pos);
        const std::string parte =
            nome.substr(pos, barra == std::string::npos ? std::string::npos : barra - pos);
        if (barra == std::string::npos) {
            const int fd = ::openat(atual(), parte.c_str(), kAbertura);
            return termina(fd, errno);
        }
        pos = barra + 1;
        if (parte.empty() || parte == ".") continue;
        if (parte == "..") {
            if (abertas.empty()) return termina(-1, EXDEV);
            ::close(abertas.back());
            abertas.pop_back();
            continue;
        }
        const int proxima =
            ::openat(atual(), parte.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (proxima >= 0) {
            abertas.push_back(proxima);
            continue;
        }
        const int erro = errno;
        if (erro != ENOTDIR) return termina(-1, erro);
        char alvo[PATH_MAX];
        const ssize_t n = ::readlinkat(atual(), parte.c_str(), alvo, sizeof alvo);
        // No link: a file where a folder should be.
        if (n < 0) return termina(-1, ENOTDIR);
        if (++ligacoes > kLigacoes || static_cast<size_t>(n) == sizeof alvo)
            return termina(-1, ELOOP);
        if (alvo[0] == '/') return termina(-1, EXDEV);
        nome = std::string(alvo, static_cast<size_t>(n)) + "/" + nome.substr(pos);
        pos = 0;
    }
}

// `nome` inside the folder `pasta`: the kernel keeps every step of the
// lookup under the folder where it can.
int AbreNaPasta(int pasta, const std::string &nome) {
#ifdef SYS_openat2
    open_how como{};
    como.flags = kAbertura;
    como.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, pasta, nome.c_str(), &como, sizeof como);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
#endif
    return AbrePorPartes(pasta, nome);
}

// A name that cannot lie inside the folder, whatever the folder holds.
bool SaiDaPasta(std::string_view nome) {
    size_t i = 0;
    while (i <= nome.size()) {
        const size_t fim = std::min(nome.find('/', i), nome.size());
        if (nome.substr(i, fim - i) == "..") return true;
        i = fim + 1;
    }
    return false;
}

// A descriptor closed when it goes out of scope.
struct Descritor {
    int fd = -1;
    ~Descritor() {
        if (fd >= 0) ::close(fd);
    }
};

// The support library's loader opens by name: the descriptor's own name
// under /proc reaches the very file that was opened and checked.
std::string NomeDoDescritor(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

long long Le32(const unsigned char *p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<long long>(p[3]) << 24;
}

long long Le32Grande(const unsigned char *p) {
    return static_cast<long long>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

unsigned char Inverte(unsigned char b) {
    b = static_cast<unsigned char>((b & 0xf0) >> 4 | (b & 0x0f) << 4);
    b = static_cast<unsigned char>((b & 0xcc) >> 2 | (b & 0x33) << 2);
    return static_cast<unsigned char>((b & 0xaa) >> 1 | (b & 0x55) << 1);
}

unsigned Le16(const unsigned char *p) {
    return p[0] | (p[1] << 8u);
}

ImagemCarregada CarregaBmp(int fd, const unsigned char *cabecalho, size_t n) {
    ImagemCarregada im;
    // An OS/2 info header (12 bytes: 16-bit width and height) is not read
    // by the loader, which takes the Windows header's 32-bit fields.
    if (n >= 18 && Le32(cabecalho + 14) == 12) {
        im.erro = "BMP de cabecalho OS/2, que o leitor nao le (so o do Windows, de 40 bytes)";
        return im;
    }
    // The loader takes every file as one bit per pixel; another depth would
    // come out as noise, so it is refused here (bits per pixel at offset 28).
    if (n < 30 || Le16(cabecalho + 28) != 1) {
        im.erro = "nao e um BMP monocromatico";
        return im;
    }
    // The loader takes as many bytes as the header says the file holds: the
    // size is checked from the header before any is read, so a file that
    // only claims to be huge (a sparse one) costs nothing.
    {
        const long long w = static_cast<int32_t>(Le32(cabecalho + 18));
        const long long h = static_cast<int32_t>(Le32(cabecalho + 22));
        const long long linhas = h < 0 ? -h : h;
        const long long dados = Le32(cabecalho + 2) - Le32(cabecalho + 10);
        // Data beyond the rows are allowed (the loader takes whole rows), as
        // long as they stay within what the largest image would take.
        if (w < 1 || linhas < 1 || w * linhas > kPixelsMaximos ||
            dados > std::max((w + 31) / 32 * 4 * linhas, kPixelsMaximos / 8)) {
            im.erro = "BMP de tamanho invalido";
            return im;
        }
    }
    const std::string caminho = NomeDoDescritor(fd);
    int largura = 0, altura = 0, linha = 0;
    unsigned char *bits = CarregaBitmap(caminho.c_str(), &largura, &altura, &linha);
    if (bits == nullptr) {
        // The loader opens the file again by the descriptor's name.
        im.erro = SemDescritores() ? kSemDescritores : "BMP ilegivel";
        return im;
    }
    std::unique_ptr<unsigned char, decltype(&std::free)> dono(bits, std::free);
    // A negative height marks rows stored top-down, which the loader has
    // turned bottom-up.
    const bool de_cima = altura < 0;
    const long long linhas = altura < 0 ? -static_cast<long long>(altura) : altura;
    if (linhas == 0 || static_cast<long long>(largura) * linhas > kPixelsMaximos) {
        im.erro = "BMP de tamanho invalido";
        return im;
    }
    // The loader gives whole rows of the pixel data; a file may hold fewer
    // rows than its height says. It reads no colour table either: which of
    // the two colours is black is read here, from the two entries after
    // the info header (blue, green, red, reserved each).
    long long tamanho_dados = 0;
    bool set_e_preto = false;
    {
        unsigned char h[18];
        if (::pread(fd, h, sizeof h, 0) == sizeof h) {
            const long long total =
                h[2] | h[3] << 8 | h[4] << 16 | static_cast<long long>(h[5]) << 24;
            const long long inicio =
                h[10] | h[11] << 8 | h[12] << 16 | static_cast<long long>(h[13]) << 24;
            const long long info =
                h[14] | h[15] << 8 | h[16] << 16 | static_cast<long long>(h[17]) << 24;
            tamanho_dados = total - inicio;
            unsigned char cores[8];
            if (info >= 12 && info < inicio &&
                ::pread(fd, cores, sizeof cores, static_cast<off_t>(14 + info)) == sizeof cores)
                // Of two equally bright colours the first is black.
                set_e_preto = cores[0] + cores[1] + cores[2] > cores[4] + cores[5] + cores[6];
        }
    }
    const long long disponiveis = linha > 0 ? tamanho_dados / linha : 0;
    const int h = static_cast<int>(std::min(linhas, disponiveis));
    if (h <= 0) {
        im.erro = "BMP sem linhas";
        return im;
    }
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_A1, largura, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        im.erro = "BMP de tamanho invalido";
        return im;
    }
    cairo_surface_flush(s);
    unsigned char *destino = cairo_image_surface_get_data(s);
    const int passo = cairo_image_surface_get_stride(s);
    const int bytes = std::min(passo, linha);
    // The result holds `disponiveis` rows, bottom row of the picture first
    // unless the file stored them top-down.
    for (int y = 0; y < h; ++y) {
        const long long origem = de_cima ? disponiveis - 1 - y : disponiveis - h + y;
        const unsigned char *o = bits + origem * linha;
        unsigned char *d = destino + static_cast<long long>(y) * passo;
        std::memset(d, 0, static_cast<size_t>(passo));
        // The mask is set where the picture is black. Cairo keeps the first
        // pixel in the low bit on this machine's byte order, the BMP in the
        // high bit.
        for (int b = 0; b < bytes; ++b)
            d[b] = Inverte(set_e_preto ? o[b] : static_cast<unsigned char>(~o[b]));
    }
    cairo_surface_mark_dirty(s);
    im.superficie = s;
    im.mascara = true;
    im.largura = largura;
    im.altura = h;
    return im;
}

cairo_status_t LePng(void *closure, unsigned char *dados, unsigned int n) {
    const int fd = *static_cast<int *>(closure);
    while (n > 0) {
        const ssize_t k = ::read(fd, dados, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return CAIRO_STATUS_READ_ERROR;
        dados += k;
        n -= static_cast<unsigned>(k);
    }
    return CAIRO_STATUS_SUCCESS;
}

ImagemCarregada CarregaPng(int fd, const unsigned char *cabecalho, size_t n) {
    ImagemCarregada im;
    // Width and height from the header, before a byte is decoded.
    if (n < 24 || std::memcmp(cabecalho + 12, "IHDR", 4) != 0) {
        im.erro = "PNG ilegivel";
        return im;
    }
    const long long w = Le32Grande(cabecalho + 16), h = Le32Grande(cabecalho + 20);
    if (w < 1 || h < 1 || w * h > kPixelsPng) {
        im.erro = "PNG de tamanho invalido (mais de " + std::to_string(kPixelsPng) + " pixels)";
        return im;
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        im.erro = "PNG ilegivel";
        return im;
    }
    cairo_surface_t *s = cairo_image_surface_create_from_png_stream(LePng, &fd);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        im.erro = "PNG ilegivel";
        return im;
    }
    im.superficie = s;
    im.largura = cairo_image_surface_get_width(s);
    im.altura = cairo_image_surface_get_height(s);
    return im;
}

// The first bytes of an image file, which say its kind and its size.
struct Cabecalho {
    unsigned char bytes[32];
    size_t n = 0;
    bool Bmp() const { return n >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }
    bool Png() const { return n >= 8 && std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0; }
};

Cabecalho LeCabecalho(int fd) {
    Cabecalho c;
    const ssize_t lidos = ::pread(fd, c.bytes, sizeof c.bytes, 0);
    c.n = lidos > 0 ? static_cast<size_t>(lidos) : 0;
    return c;
}

// The bytes of pixels the image will take once decoded, from its header
// (as many rows as it claims): 0 for a header the loaders refuse.
size_t BytesPrevistos(const Cabecalho &c) {
    long long w = 0, h = 0;
    cairo_format_t formato = CAIRO_FORMAT_A1;
    if (c.Bmp() && c.n >= 26) {
        w = static_cast<int32_t>(Le32(c.bytes + 18));
        h = static_cast<int32_t>(Le32(c.bytes + 22));
        h = h < 0 ? -h : h;
        if (w * h > kPixelsMaximos) return 0;
    } else if (c.Png() && c.n >= 24) {
        w = Le32Grande(c.bytes + 16);
        h = Le32Grande(c.bytes + 20);
        formato = CAIRO_FORMAT_ARGB32;
        if (w * h > kPixelsPng) return 0;
    }
    if (w < 1 || h < 1) return 0;
    const int passo = cairo_format_stride_for_width(formato, static_cast<int>(w));
    return passo > 0 ? static_cast<size_t>(passo) * static_cast<size_t>(h) : 0;
}

ImagemCarregada CarregaArquivo(int fd, const Cabecalho &c) {
    if (c.Bmp()) return CarregaBmp(fd, c.bytes, c.n);
    if (c.Png()) return CarregaPng(fd, c.bytes, c.n);
    ImagemCarregada im;
    im.erro = "formato de imagem desconhecido (BMP monocromatico ou PNG)";
    return im;
}

}  // namespace

namespace {

void Libera(ImagemCarregada &im) {
    if (im.padrao != nullptr) cairo_pattern_destroy(im.padrao);
    if (im.superficie != nullptr) cairo_surface_destroy(im.superficie);
    im.padrao = nullptr;
    im.superficie = nullptr;
}

size_t Bytes(const ImagemCarregada &im) {
    if (im.superficie == nullptr) return 0;
    return static_cast<size_t>(cairo_image_surface_get_stride(im.superficie)) *
           static_cast<size_t>(im.altura);
}

}  // namespace

Imagens::Imagens(std::string pasta, bool absolutas)
    : pasta_(std::move(pasta)), absolutas_(absolutas) {
    pasta_fd_ = ::open(pasta_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    sem_espaco_.erro = "as imagens da pagina passam de " + std::to_string(kBytesGuardados >> 20) +
                       " MiB de pixels";
}

Imagens::~Imagens() {
    for (Guardada &g : cache_)
        Libera(g.im);
    if (pasta_fd_ >= 0) ::close(pasta_fd_);
}

namespace {

ImagemCarregada Falha(std::string erro) {
    ImagemCarregada im;
    im.erro = std::move(erro);
    return im;
}

}  // namespace

void Imagens::Esquece(Posicao p) {
    for (const std::string &nome : p->nomes)
        por_nome_.erase(nome);
    if (p->identificada) por_arquivo_.erase({p->dispositivo, p->inode});
    guardados_ -= Bytes(p->im);
    Libera(p->im);
    cache_.erase(p);
}

bool Imagens::AbreEspaco(size_t bytes) {
    // The side at hand's own images stay: the page being drawn holds them.
    for (auto it = cache_.end(); it != cache_.begin() && (cache_.size() >= kMaximo ||
                                                          guardados_ + bytes > kBytesGuardados);) {
        --it;
        if (it->lado == lado_ && it->im.superficie != nullptr) continue;
        const Posicao p = it++;
        Esquece(p);
    }
    return guardados_ + bytes <= kBytesGuardados;
}

const ImagemCarregada &Imagens::Usa(Posicao p) {
    p->lado = lado_;
    cache_.splice(cache_.begin(), cache_, p);
    return p->im;
}

void Imagens::Nomeia(Posicao p, const std::string &nome) {
    if (p->nomes.size() >= kNomesPorImagem) {
        por_nome_.erase(p->nomes.front());
        p->nomes.erase(p->nomes.begin());
    }
    p->nomes.push_back(nome);
    por_nome_[nome] = p;
}

const ImagemCarregada &Imagens::Guarda(Guardada g) {
    AbreEspaco(0);
    ImagemCarregada &im = g.im;
    guardados_ += Bytes(im);
    if (im.superficie != nullptr) {
        // The PDF surface stores an image once however many pages show it,
        // when the image says which it is: its file, so that an image given
        // up and loaded again is still stored once.
        const std::string id =
            "folimar-" + std::to_string(g.dispositivo) + "-" + std::to_string(g.inode);
        auto *copia = static_cast<unsigned char *>(std::malloc(id.size()));
        // Without the memory the image is stored at each use, which is no fault.
        if (copia != nullptr) {
            std::memcpy(copia, id.data(), id.size());
            if (cairo_surface_set_mime_data(im.superficie, CAIRO_MIME_TYPE_UNIQUE_ID, copia,
                                            id.size(), std::free, copia) != CAIRO_STATUS_SUCCESS)
                std::free(copia);
        }
        im.padrao = cairo_pattern_create_for_surface(im.superficie);
        // A one-bit picture (a logo, a signature) keeps its hard edges
        // however far it is scaled: no smoothing in the images, and no
        // /Interpolate in the PDF.
        if (im.mascara) cairo_pattern_set_filter(im.padrao, CAIRO_FILTER_NEAREST);
    }
    g.lado = lado_;
    std::vector<std::string> nomes = std::move(g.nomes);
    g.nomes.clear();
    cache_.push_front(std::move(g));
    const Posicao p = cache_.begin();
    if (p->identificada) por_arquivo_[{p->dispositivo, p->inode}] = p;
    for (const std::string &nome : nomes)
        Nomeia(p, nome);
    return p->im;
}

const ImagemCarregada &Imagens::Carrega(const std::string &arquivo) {
    if (const auto n = por_nome_.find(arquivo); n != por_nome_.end()) return Usa(n->second);
    Guardada g;
    g.nomes.push_back(arquivo);
    if (arquivo.empty()) {
        g.im = Falha("sem nome");
        return Guarda(std::move(g));
    }
    if (SaiDaPasta(arquivo) || (arquivo[0] == '/' && !absolutas_)) {
        g.im = Falha(std::string(kFora));
        return Guarda(std::move(g));
    }
    Descritor d;
    if (arquivo[0] == '/')
        d.fd = ::open(arquivo.c_str(), kAbertura);
    else if (pasta_fd_ < 0)
        errno = ENOENT;
    else
        d.fd = AbreNaPasta(pasta_fd_, arquivo);
    struct stat st;
    if (d.fd < 0) {
        g.im = Falha(ErroDeAbertura(errno));
        return Guarda(std::move(g));
    }
    if (::fstat(d.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        g.im = Falha("nao e um arquivo comum");
        return Guarda(std::move(g));
    }
    // Another name of a file already loaded.
    if (const auto a = por_arquivo_.find({st.st_dev, st.st_ino}); a != por_arquivo_.end()) {
        Nomeia(a->second, arquivo);
        return Usa(a->second);
    }
    g.identificada = true;
    g.dispositivo = st.st_dev;
    g.inode = st.st_ino;
    // Room for the image is made before it is decoded.
    const Cabecalho c = LeCabecalho(d.fd);
    if (!AbreEspaco(BytesPrevistos(c))) return sem_espaco_;
    g.im = CarregaArquivo(d.fd, c);
    if (!AbreEspaco(Bytes(g.im))) {
        Libera(g.im);
        return sem_espaco_;
    }
    return Guarda(std::move(g));
}
