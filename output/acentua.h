// Accent escapes (backslash, mark, letter -> ISO-8859-1 letter) and the XML
// escaping of texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Rewrites `texto` in place with the accent step; returns 0.
int acentua(std::string &texto);
// Appends `texto` to `destino` with the five XML-special characters replaced
// by their entities and every control byte (0x01 to 0x1F but the tab) by a
// blank.
void EscapaXml(std::string_view texto, std::string &destino);
// The same into `destino`, which has room for kMaiorEntidade bytes per byte of
// `texto`; returns the length written.
constexpr size_t kMaiorEntidade = 6;  // "&quot;", "&apos;"
size_t EscapaXmlEm(std::string_view texto, char *destino);
// The same up to the first NUL byte of `texto`; `inteiro` tells whether there
// was none and the whole text was written.
size_t EscapaXmlEmAteNulo(std::string_view texto, char *destino, bool &inteiro);
