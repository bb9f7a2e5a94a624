/*
 * Words the end of a run from its totals, its warning count and its options: the summary line, the
 * warning about image pages that do not exist, and the exit status. The summary and the status are
 * returned to the caller, while the page warning goes out through Aviso.
 */
#include "render/resumo.h"

#include "render/desenho/avisos.h"

namespace {

// The words bring their own spaces and commas; zero takes the plural, as in "0 avisos".
std::string Conta(long n, const char *um, const char *varios) {
    return std::to_string(n) + (n == 1 ? um : varios);
}

}  // namespace

std::string LinhaResumo(const Totais &t, long avisos, const Opcoes &o) {
    std::string r = "Resumo: " + Conta(t.documentos, " documento, ", " documentos, ") +
                    Conta(t.lados, " pagina, ", " paginas, ") + Conta(avisos, " aviso", " avisos");
    if (!o.saida.empty() && o.saida != "-") r += "; PDF em " + o.saida;
    if (!o.por_job.empty()) r += "; " + std::to_string(t.arquivos) + " PDF";
    if (!o.por_chave.empty())
        r += "; " + std::to_string(t.arquivos) + " PDF e o indice em " + o.indice;
    if (!o.png.empty()) r += "; PNG em " + o.png;
    return r;
}

void AvisaPaginasPng(const Totais &t, const Opcoes &o) {
    // An open range (`png_ate` negative) is judged by its start: with 5 sides, "3-" is silent and
    // "7-" warns. A closed one is judged by its end, so 2-5 is silent.
    if (o.png.empty() || (o.png_ate < 0 ? o.png_de : o.png_ate) <= t.lados) return;
    const std::string pedido =
        std::to_string(o.png_de) + (o.png_ate < 0 ? "-"
                                    : o.png_ate > o.png_de
                                        ? std::string("-").append(std::to_string(o.png_ate))
                                        : "");
    Aviso("png-pages", "--png-pages " + pedido + " passa da ultima pagina, a " +
                           std::to_string(t.lados) +
                           (o.png_de > t.lados ? ": nenhuma imagem feita" : ": imagens ate ela"));
}

// A status other than 0 passes unchanged, so warnings never hide an error's own code.
int StatusEstrito(int status, long avisos, const Opcoes &o) {
    return status == 0 && o.estrito && avisos > 0 ? 1 : status;
}
