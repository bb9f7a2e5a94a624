// Rounded rectangle, written to the output stream as a PCL 5 picture frame
// followed by an HP-GL/2 plot. The module keeps no state.
#pragma once

#include <string_view>

#include "output/saida.h"

// All lengths in dots of 1/300 inch. `cantos`: top-left, top-right,
// bottom-right, bottom-left; '0' rounds that corner.
void retanga(Saida &saida, int x, int y, int largura, int altura, std::string_view cantos,
             int espessura);
