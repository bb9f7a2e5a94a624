// The command line of folimar-pdf: what a run is asked to make, read and
// checked before anything is opened.
#ifndef FOLIMAR_RENDER_OPCOES_H
#define FOLIMAR_RENDER_OPCOES_H

#include <sys/types.h>

#include <string>
#include <vector>

struct Opcoes {
    std::string entrada = "-";
    std::string saida;    // -o
    std::string por_job;  // --per-job
    // --per-key: one PDF per bill (render/entrega.h), its index (--index, by
    // default indice.csv in the pattern's folder), and whether a key met
    // again apart from its first bills ends the run (--unique-keys).
    std::string por_chave;
    std::string indice;
    bool chaves_unicas = false;
    std::string png;  // --png
    double dpi = 150;
    long png_de = 1, png_ate = -1;  // --png-pages, -1 no bound
    std::string imagens = ".";
    bool imagens_absolutas = false;  // --absolute-images
    double modulo = 0.01;            // inches
    bool quieto = false;
    bool estrito = false;  // --strict: a warning ends the run with status 1
    // --junta: the part PDFs to join, in order, instead of a stream.
    bool junta = false;
    std::vector<std::string> partes;
    int jobs = 0;                  // --jobs: worker processes, 0 for every core the run may use
    int parte_k = 0, parte_n = 0;  // --parte K/N, 0/0 for the whole stream
    // The input file, when it is one: no output may be written over it.
    bool entrada_arquivo = false;
    dev_t entrada_dispositivo = 0;
    ino_t entrada_inode = 0;
    long long tamanho_entrada = 0;  // of an input file, else 0
};

// Reads the command line into `o`: 1 to go on, 0 to end with status 0 (the
// help or the version was written), -1 for a usage error (its message
// written).
int LeOpcoes(int argc, char **argv, Opcoes &o);

// Whether the output `nome` ("-" is standard output) is the input file
// itself or a link to it; then `erro` holds the message.
bool SaidaEhAEntrada(const Opcoes &o, const std::string &nome, std::string &erro);

// Whether `modelo` is a file name pattern with exactly one integer
// conversion (%d, %03d, ...), as --per-job takes.
bool ModeloValido(const std::string &modelo);

// The file name of document `documento` by a valid --per-job pattern.
std::string NomeDoJob(const std::string &modelo, int documento);

#endif
