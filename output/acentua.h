// The accent step: an escape of backslash, mark and letter becomes the
// ISO-8859-1 letter (\'a gives a-acute), as the texts of a report run write
// accented letters. A hot kernel: every text of a page passes here. The
// module keeps no state: the scratch buffer it writes into is the caller's,
// reused from text to text so that the step allocates nothing.
#pragma once

#include <string>

#include "base/buffer.h"

// Rewrites `texto` in place with the accent step, using `rascunho` as room
// (its content is not kept); returns 0.
int acentua(std::string &texto, Buffer &rascunho);

// The two forms of the kernel, for the test that holds them to each other:
// the portable one, always built, and the vector one (SSE2) that acentua
// uses where the processor has it.
int AcentuaPortatil(std::string &texto, Buffer &rascunho);
#ifdef __SSE2__
int AcentuaVetorial(std::string &texto, Buffer &rascunho);
#endif
