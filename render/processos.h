// A run drawn by several worker processes (--jobs): the stream read once
// through the splitter alone and cut into ranges of its sides as it goes,
// each range drawn by a process of its own into a part (or into its
// documents' files, or its PNG images), and the parts joined in order into
// the one PDF. A worker is forked as soon as the first pass finds its
// range's start, from the splitter's state before the block where the
// document of that side began (contagem.h, Retrato): it reads nothing of the
// stream before that block and starts with the printer-language state one
// process would have there, and draws beside the counting.
//
// The run keeps its plan: each part's record (its place in the split, its
// sides, the stream's size) stays here, completed by the documents its
// worker reports, and goes to the joiner as it is; a worker's part carries
// no record of its own (that is for the parts of --parte, joined elsewhere).
//
// Nothing of a run outlives it: the parts and the workers' reports are
// files without a name, the workers end with the run (PR_SET_PDEATHSIG), and
// the target keeps its rule of having no name until complete.
#ifndef FOLIMAR_RENDER_PROCESSOS_H
#define FOLIMAR_RENDER_PROCESSOS_H

#include "render/desenho/entrada.h"
#include "render/opcoes.h"

// The number of cores the process may run on (its affinity mask).
int NucleosDisponiveis();

// Returns the exit status. A stream too short to gain from several
// processes is drawn by this one.
int DesenhaEmProcessos(Opcoes &o, Entrada &entrada);

#endif
