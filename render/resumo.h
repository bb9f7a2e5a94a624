// The summary line that ends a run: what was drawn and where it went.
#ifndef FOLIMAR_RENDER_RESUMO_H
#define FOLIMAR_RENDER_RESUMO_H

#include <string>

#include "render/opcoes.h"

struct Totais {
    long documentos = 0;
    long lados = 0;
    long arquivos = 0;  // PDF files of --per-job
};

// "Resumo: 2 documentos, 5 paginas, 1 aviso; PDF em x.pdf".
std::string LinhaResumo(const Totais &t, long avisos, const Opcoes &o);

// A warning when --png-pages reaches past the last of the run's sides:
// those images are not made.
void AvisaPaginasPng(const Totais &t, const Opcoes &o);

// The exit status of a run that ended with `status` after `avisos`
// warnings: with --strict a run without errors but with warnings ends with 1.
int StatusEstrito(int status, long avisos, const Opcoes &o);

#endif
