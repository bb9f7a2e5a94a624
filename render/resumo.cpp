#include "render/resumo.h"

namespace {

std::string Conta(long n, const char *um, const char *varios) {
    return std::to_string(n) + (n == 1 ? um : varios);
}

}  // namespace

std::string LinhaResumo(const Totais &t, long avisos, const Opcoes &o) {
    std::string r = "Resumo: " + Conta(t.documentos, " documento, ", " documentos, ") +
                    Conta(t.lados, " pagina, ", " paginas, ") + Conta(avisos, " aviso", " avisos");
    if (!o.saida.empty() && o.saida != "-") r += "; PDF em " + o.saida;
    if (!o.por_job.empty()) r += "; " + std::to_string(t.arquivos) + " PDF";
    if (!o.png.empty()) r += "; PNG em " + o.png;
    return r;
}

int StatusEstrito(int status, long avisos, const Opcoes &o) {
    return status == 0 && o.estrito && avisos > 0 ? 1 : status;
}
