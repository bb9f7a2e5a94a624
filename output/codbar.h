// The barcode kinds of the <codbar> element: which kind tokens name which
// symbology, and what each can encode. The renderer draws by these rules and
// the check mode warns by them, so a format author is told exactly what the
// renderer will not draw. Owns nothing; keeps no state.
#pragma once

#include <cstddef>
#include <string_view>

enum class Simbologia { Nenhuma, I25, Code128C, Code39 };

// The symbology of a kind token, in any case: I25; C128 or 128C; C39 or 39.
// Anything else is Nenhuma.
Simbologia SimbologiaDe(std::string_view tipo);

// Room the pattern of any content takes (see <folimar/bar.h>).
constexpr size_t kPadraoCodBar = 257;

// The modules of `conteudo` in `s`, its bars in `padrao` (kPadraoCodBar
// bytes) as the support library packs them; -1 for Nenhuma or content the
// symbology cannot encode. An odd digit count is refused for I25: the encoder
// would pad it with a leading 0 and so draw a number other than the page's.
int PadraoDe(Simbologia s, const char *conteudo, unsigned char *padrao);
