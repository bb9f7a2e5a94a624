// The barcode kinds of the <codbar> element: which kind tokens name which
// symbology, and what each can encode. The renderer draws by these rules and
// the check mode warns by them, so a format author is told exactly what the
// renderer will not draw. Owns nothing; keeps no state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class Simbologia { Nenhuma, I25, Code128C, Code39 };

// The symbology of a kind token, in any case, by the usual names of each
// kind (see NomesDeTipo). Anything else is Nenhuma.
Simbologia SimbologiaDe(std::string_view tipo);

// Every kind token SimbologiaDe takes, in capitals, separated by ", ": for
// messages that list them.
std::string NomesDeTipo();

// How the modules of a symbol split into its characters: a start pattern
// of `inicio` modules (0 when the start is a character like the others),
// characters of `caractere` modules each, and a stop pattern of `fim`
// modules (0 likewise). Every part ends with a space, so no bar crosses
// from one part into the next. For Nenhuma, all 0.
struct PartesCodBar {
    int inicio, caractere, fim;
};
PartesCodBar PartesDe(Simbologia s);

// Room the pattern of any content takes (see <folimar/bar.h>).
constexpr size_t kPadraoCodBar = 257;

// The modules of `conteudo` in `s`, its bars in `padrao` (kPadraoCodBar
// bytes) as the support library packs them; -1 for Nenhuma or content the
// symbology cannot encode. An odd digit count is refused for I25: the encoder
// would pad it with a leading 0 and so draw a number other than the page's.
// A '*' is refused for Code 39: it is the symbol's start and stop character,
// and one inside the content makes the symbol unreadable.
int PadraoDe(Simbologia s, const char *conteudo, unsigned char *padrao);
