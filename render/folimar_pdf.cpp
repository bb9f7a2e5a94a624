/*
 * Turns the command line into one run and its exit status. The options may end it at once or send
 * it to the join, before any face is loaded or input opened here. Otherwise the open input
 * completes the options, and one of three drawing routes takes both.
 */
#include "render/folimar_pdf.h"

#include <sys/stat.h>

#include <string>

#include "render/comando_junta.h"
#include "render/desenho/avisos.h"
#include "render/desenho/descricao.h"
#include "render/desenho/entrada.h"
#include "render/desenho/fontes.h"
#include "render/desenho/imagens.h"
#include "render/fluxo.h"
#include "render/opcoes.h"
#include "render/processos.h"
#include "render/resumo.h"

int ExecutaFolimarPdf(int argc, char **argv) {
    Opcoes o;
    const int r = LeOpcoes(argc, argv, o);
    if (r <= 0) return r == 0 ? 0 : 255;
    SilenciaAvisos(o.quieto);
    if (o.junta) return ExecutaJunta(o);

    // Whatever way the run ends, the libraries' process-wide state goes
    // back last.
    struct Bibliotecas {
        // Declared before `entrada`, so destroyed after it; the early returns below pass through
        // here too.
        ~Bibliotecas() {
            LiberaFaces();
            LiberaBibliotecas();
        }
    } bibliotecas;
    std::string erro;
    PreparaXml();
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
    // For a pipe these fields stay as LeOpcoes left them.
    if (::fstat(entrada.leitor->fd, &st) == 0 && S_ISREG(st.st_mode)) {
        o.entrada_arquivo = true;
        o.entrada_dispositivo = st.st_dev;
        o.entrada_inode = st.st_ino;
    }
    if (o.entrada_arquivo) o.tamanho_entrada = static_cast<long long>(st.st_size);
    int status;
    // A part takes precedence over `jobs`, where any value but 1, even 0, goes to
    // DesenhaEmProcessos.
    if (o.parte_n > 0)
        status = DesenhaParte(o, entrada);
    else if (o.jobs != 1)
        status = DesenhaEmProcessos(o, entrada);
    else
        status = DesenhaFluxo(o, entrada, nullptr, nullptr);
    FechaEntrada(entrada);
    return StatusEstrito(status, TotalAvisos(), o);
}
