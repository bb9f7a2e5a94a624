// The check mode's run: `folimar --check FMT [SPOOL]`. The format file is
// looked over, and with a spool every job is split and its pages read as a
// conversion would read them, without writing a document. One line per
// finding on standard output, then a summary.
#pragma once

#include "driver/opcoes.h"

// The exit status: 0 nothing found, 1 warnings, 255 when the format cannot
// be loaded (or a file cannot be read).
int ExecutaVerificacao(const Opcoes &opcoes);
