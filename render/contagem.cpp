#include "render/contagem.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <memory>
#include <thread>

#include "base/escrita.h"
#include "base/threads.h"
#include "render/pdf/arquivo_pdf.h"
#include "render/desenho/avisos.h"
#include "render/desenho/divisor.h"
#include "render/fila.h"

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
        Divide(*divisor, bloco, contador);
    }
    blocos.Fecha();
    digestor.join();
    const bool ok = copiado;
    if (!ok) erro = "Erro na gravacao de uma copia da entrada";
    if (ok && erro.empty()) TerminaDivisor(*divisor, contador);
    AvisosForaDaParte(false);
    if (!ok || !erro.empty()) return false;
    c.lados = divisor->lados;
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
