// The barcode kinds of the <codbar> and <codigo2d> elements: which kind
// tokens name which symbology, and what each can encode. The renderer draws
// by these rules and the check mode warns by them, so a format author is
// told exactly what the renderer will not draw. Owns nothing; keeps no state.
//
// The support library's encoders draw what they encode (Interleaved 2 of 5,
// Code 128 set C, Code 39 without its punctuation), so those symbols stay
// exactly as they always were; libzint draws the rest (Code 128 of any
// printable ASCII, Code 39's punctuation, QR Code and Data Matrix), one
// library for the linear and the matrix kinds alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class Simbologia {
    Nenhuma,
    I25,
    Code128C,  // strictly set C: pairs of digits
    Code128,   // the sets the content needs; an even run of digits as set C
    Code39,
    QRCode,
    DataMatrix,
};

// The symbology of a kind token, in any case, by the usual names of each
// kind (see NomesDeTipo). Anything else is Nenhuma.
Simbologia SimbologiaDe(std::string_view tipo);

// Every kind token SimbologiaDe takes for a linear symbol (a <codbar>), in
// capitals, separated by ", ": for messages that list them.
std::string NomesDeTipo();

// Whether the kind is a matrix symbol (QR Code, Data Matrix), drawn square
// by its side rather than bar by bar.
bool Matricial(Simbologia s);

// What the kind encodes, for messages: "Code 39 (maiusculas, algarismos e
// - . $ / + % espaco)".
std::string_view DescricaoDe(Simbologia s);

// How the modules of a symbol split into its characters: a start pattern
// of `inicio` modules (0 when the start is a character like the others),
// characters of `caractere` modules each, and a stop pattern of `fim`
// modules (0 likewise). Every part ends with a space, so no bar crosses
// from one part into the next. For Nenhuma and the matrix kinds, all 0.
struct PartesCodBar {
    int inicio, caractere, fim;
};
PartesCodBar PartesDe(Simbologia s);

// Room the pattern of any linear content takes: 4096 modules and a zero
// byte, above the support library's 2048 (see <folimar/bar.h>), for a Code
// 128 of letters, whose characters take a symbol each.
constexpr size_t kPadraoCodBar = 513;

// The modules of `conteudo` in the linear kind `s`, its bars in `padrao`
// (kPadraoCodBar bytes) packed as the support library packs them; -1 for
// Nenhuma, a matrix kind, or content the symbology cannot encode. An odd
// digit count is refused for I25: the encoder would pad it with a leading 0
// and so draw a number other than the page's. A '*' is refused for Code 39:
// it is the symbol's start and stop character, and one inside the content
// makes the symbol unreadable. A control byte is refused by every kind: a
// printed symbol that silently left it out would scan as other content.
int PadraoDe(Simbologia s, std::string_view conteudo, unsigned char *padrao);

// A matrix symbol: `lado` modules a side, row by row from the top, 1 dark.
struct Matriz {
    int lado = 0;
    std::vector<unsigned char> modulos;
};

// The symbol of `conteudo`, its bytes as they stand (ISO-8859-1), in the
// matrix kind `s`; false for a linear kind, empty content, a control byte,
// or more than the largest symbol holds. QR Code at error correction level
// M (15% of the symbol restored), as payment codes use; Data Matrix square.
bool MatrizDe(Simbologia s, std::string_view conteudo, Matriz &m);

// The quiet zone, in modules on every side, that a matrix kind needs: 4 for
// QR Code, 1 for Data Matrix.
int ZonaDeSilencio(Simbologia s);

// What of a data line a matrix symbol holds: the line without the blanks
// at its ends (the padding of a report's columns), blanks inside kept.
std::string_view ConteudoDoCodigo2D(std::string_view linha);
