// MD5 signature text: the grouped MD5 digest of a text, written to the output
// stream as PCL 5 cursor, stroke, style and font sequences. The position
// loses the margins of the page settings (output/imp.h), and the typeface
// sequence is left out when the settings' font memory says the printer has
// it already. The module keeps no state of its own: the font memory and the
// scratch of the joined fields are the writer's.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "output/imp.h"

void md5(Escritor &esc, float x, float y, std::string_view fonte, std::string_view atrib,
         std::string_view dados);
// Joins the six formatted fields and signs the joined text. A value whose
// format begins with '-' is not read.
void md5v(Escritor &esc, float x, float y, std::string_view fonte, std::string_view atrib,
          const std::array<std::string, 6> &formatos, const std::array<std::string, 6> &valores);
// The MD5 digest (RFC 1321) of the bytes of `dados`.
void DigestoMD5(std::string_view dados, unsigned char digest[16]);
// Rewrites 32 hexadecimal digits in place as eight groups of four joined by
// full stops; `hex` has room for 40 bytes.
void formata(char *hex);
// Appends the MD5V field for `formato` and `valor` to `campo`; false when the
// format letter is none of N, X and '-' (no field).
bool formatav(std::string_view formato, std::string_view valor, std::string &campo);
