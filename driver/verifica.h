// The check mode's run: `folimar --check FMT [SPOOL]`. The format file is
// looked over, and with a spool every job is split and its pages read as a
// conversion would read them, without writing a document. One line per
// finding on the run's output stream (standard output), then a summary.
#pragma once

#include <vector>

#include "driver/opcoes.h"
#include "interp/verificacao.h"
#include "output/saida.h"

// The exit status: 0 nothing found, 1 warnings, 255 when the format cannot
// be loaded (or a file cannot be read).
int ExecutaVerificacao(const Opcoes &opcoes, Saida &saida);

// The findings of the format file and, when `spool` is not null, of the
// spool, in the order they are shown. 0, or -1 when a file cannot be read
// (the message already on standard error).
int VerificaArquivos(const char *formato, const char *spool, bool utf8,
                     std::vector<Achado> &achados, Resumo &resumo);

// The same with the four format files of the five-argument form and a spool:
// each job checked against the one the conversion would choose for it. Each
// format file's findings (its pages' among them) in turn, in the order given,
// a file named twice once; the spool's own at the end. `por_formato` gets,
// for each format file in turn, its findings' count.
int VerificaArquivos(const std::vector<const char *> &formatos, const char *spool, bool utf8,
                     std::vector<Achado> &achados, Resumo &resumo,
                     std::vector<std::pair<const char *, size_t>> &por_formato);
