// Warnings of the renderer, written through the diagnostics interface and
// counted by kind so that a fault repeated on every page of a long run shows a few
// lines and a count, not a line per page.
#ifndef FOLIMAR_RENDER_AVISOS_H
#define FOLIMAR_RENDER_AVISOS_H

#include <string>
#include <string_view>

// One line for the user through the diagnostics interface; the line feed
// is added.
void Diz(std::string_view texto);

// A warning of kind `tipo`: counted, and written as "Aviso: <texto>" for the
// first few of its kind; a note says when further ones are only counted.
void Aviso(std::string_view tipo, std::string_view texto);

// A warning that is only counted; every kind is written once, with its count,
// by EscreveAvisosContados.
void AvisoContado(std::string_view descricao);
void EscreveAvisosContados();

long TotalAvisos();

// Warnings are counted but not written (the --quiet option).
void SilenciaAvisos(bool silencio);

// On the calling thread, warnings are dropped (neither written nor counted)
// while set: a part of the stream reads sides that another part draws, and
// their warnings are that part's.
void AvisosForaDaParte(bool fora);

// A worker of a run drawn in several processes records its warnings instead
// of writing them (GravaAvisos), hands the record to the run (AvisosGravados)
// which replays the workers' records in the stream's order
// (ReproduzAvisos), so that what is written and counted is what one process
// would write and count.
void GravaAvisos();
std::string AvisosGravados();
// False when `registro` is no record of AvisosGravados.
bool ReproduzAvisos(std::string_view registro);

// A bill's file of --per-key: the warnings said on this thread while
// `arquivo` (its number in the run, 0 none) is at hand are also counted for
// it, written or not, for the run's index.
void FocoDoArquivo(long arquivo);
struct AvisosDoArquivo {
    long total = 0;
    std::string primeiro;  // the first one's text
};
AvisosDoArquivo AvisosDe(long arquivo);

// Back to no warnings at all, the calling thread's part and file marks
// cleared too (tests, fuzz targets).
void ReiniciaAvisos();

#endif
