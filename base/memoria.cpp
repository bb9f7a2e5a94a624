/*
 * Ends the run with a fixed message, building no string while memory is short.
 */
#include "base/memoria.h"

#include <cstdio>
#include <cstdlib>

void SemMemoria() {
    std::fputs("Memoria insuficiente\n", stderr);
    std::exit(255);
}
