// folimar-pdf --junta PARTES... -o ARQUIVO: the parts of one split of a
// stream, joined in order into the PDF one run makes of the whole stream.
#ifndef FOLIMAR_RENDER_COMANDO_JUNTA_H
#define FOLIMAR_RENDER_COMANDO_JUNTA_H

#include "render/opcoes.h"

// The whole run; returns the exit status (0, or 255 with the message
// written). Nothing is left under the output's name when it fails.
int ExecutaJunta(const Opcoes &o);

#endif
