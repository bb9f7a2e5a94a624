// The accent step: an escape of backslash, mark and letter becomes the
// ISO-8859-1 letter (\'a gives a-acute), as the texts of a report run write
// accented letters. A hot kernel: every text of a page passes here. The
// module keeps only a scratch buffer of its own.
#pragma once

#include <string>

// Rewrites `texto` in place with the accent step; returns 0.
int acentua(std::string &texto);

// The two forms of the kernel, for the test that holds them to each other:
// the portable one, always built, and the vector one (SSE2) that acentua
// uses where the processor has it.
int AcentuaPortatil(std::string &texto);
#ifdef __SSE2__
int AcentuaVetorial(std::string &texto);
#endif
