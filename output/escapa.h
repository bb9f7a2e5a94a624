// XML escaping of texts: the five XML-special characters become their
// entities and every control byte (0x01 to 0x1F but the tab) a blank. A hot
// kernel: every text of every element passes here. The module keeps no
// state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Appends `texto` to `destino`, escaped.
void EscapaXml(std::string_view texto, std::string &destino);
// The same into `destino`, which has room for kMaiorEntidade bytes per byte of
// `texto`; returns the length written.
constexpr size_t kMaiorEntidade = 6;  // "&quot;", "&apos;"
size_t EscapaXmlEm(std::string_view texto, char *destino);
// The same up to the first NUL byte of `texto`; `inteiro` tells whether there
// was none and the whole text was written. The form the writer uses.
size_t EscapaXmlEmAteNulo(std::string_view texto, char *destino, bool &inteiro);

// The two forms of the kernel, for the test that holds them to each other:
// the portable one, always built, and the vector one (SSE2) that the
// functions above use where the processor has it. With `ate_nulo` they stop
// at the first NUL byte; `lido` tells how many bytes of `texto` were taken.
size_t EscapaXmlPortatil(std::string_view texto, char *destino, bool ate_nulo, size_t &lido);
#ifdef __SSE2__
size_t EscapaXmlVetorial(std::string_view texto, char *destino, bool ate_nulo, size_t &lido);
#endif
