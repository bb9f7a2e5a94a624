/*
 * Joins already drawn parts into one PDF and turns the outcome into an exit status. The parts are
 * checked by name before the output is opened, so a bad one ends the run with no output begun.
 * Junta then passes its bytes through a callback to the open ArquivoPdf, which is afterwards
 * abandoned or closed.
 */
#include "render/comando_junta.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/diag.h"
#include "render/pdf/arquivo_pdf.h"
#include "render/pdf/junta.h"

namespace {

void Diz(const std::string &texto) {
    Mensagem(texto + "\n");
}

}  // namespace

int ExecutaJunta(const Opcoes &o) {
    // The parts are looked at here and opened by the joiner when it reads
    // each, so that a join of many parts holds one open.
    std::vector<ParteParaJuntar> partes;
    struct stat saida;
    // `saida` is filled only when this is true, so the comparison below must test it first.
    const bool saida_existe = o.saida != "-" && ::stat(o.saida.c_str(), &saida) == 0;
    for (const std::string &nome : o.partes) {
        struct stat st;
        if (::stat(nome.c_str(), &st) != 0) {
            Diz("Erro na abertura do arquivo [" + nome + "]");
            return 255;
        }
        partes.push_back({nome, -1});
        if (!S_ISREG(st.st_mode)) {
            Diz("Erro: a parte [" + nome + "] nao e um arquivo comum");
            return 255;
        }
        // Device and inode are compared, not names, so a link or another path to the same file is
        // caught too.
        if (saida_existe && st.st_dev == saida.st_dev && st.st_ino == saida.st_ino) {
            Diz("Erro: a saida [" + o.saida + "] e a propria parte [" + nome + "]");
            return 255;
        }
    }
    ArquivoPdf pdf;
    std::string erro;
    if (!AbreArquivoPdf(pdf, o.saida, erro)) {
        Diz(erro);
        return 255;
    }
    OpcoesJunta opcoes;
    opcoes.info.titulo = TituloDoPdf(o.saida);
    ResultadoJunta r;
    const bool ok = Junta(
        partes, opcoes, [&pdf](std::string_view b) { return EscreveArquivoPdf(pdf, b); }, r, erro);
    // After a failed write the run goes on to FechaPdf, whose message replaces the one in `erro`.
    if (!ok && !pdf.falhou) {
        AbandonaPdf(pdf);
        Diz(erro);
        return 255;
    }
    // A failed write is named by FechaPdf, which drops the file.
    if (!FechaPdf(pdf, erro)) {
        Diz(erro);
        return 255;
    }
    if (!o.quieto) {
        // Counts of 4, 2 and 7 give "Resumo: 4 partes, 2 documentos, 7 paginas".
        const size_t n = partes.size();
        std::string linha = "Resumo: " + std::to_string(n) + (n == 1 ? " parte, " : " partes, ") +
                            std::to_string(r.documentos) +
                            (r.documentos == 1 ? " documento, " : " documentos, ") +
                            std::to_string(r.paginas) + (r.paginas == 1 ? " pagina" : " paginas");
        if (o.saida != "-") linha += "; PDF em " + o.saida;
        Diz(linha);
    }
    return 0;
}
