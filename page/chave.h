// The bill's key in the page description: a processing instruction
// <?folimar-chave VALUE?> at the start of the first side of each bill, written
// by the converter with --chave and read by the renderer's --per-key. Readers
// that know nothing of it pass over it, as XML readers pass over any
// instruction whose target they do not know.
//
// VALUE is the key's bytes with every byte but the ASCII letters, digits and
// "-", "." and "_" written as "%XX" (two upper-case hex digits): an
// instruction cannot hold "?>", and the key is data of any bytes.
#ifndef FOLIMAR_PAGE_CHAVE_H
#define FOLIMAR_PAGE_CHAVE_H

#include <string>
#include <string_view>

inline constexpr std::string_view kInstrucaoChave = "folimar-chave";

// Whether `c` stands for itself in an encoded key.
inline bool ByteLivreDaChave(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

// The key's bytes as VALUE.
std::string CodificaChave(std::string_view chave);

// VALUE back to the key's bytes; a "%" without two hex digits stands for
// itself. Blanks around VALUE (the instruction's own) are not the key's.
std::string DecodificaChave(std::string_view valor);

// The converter's key of a page: the variable's value without the blanks
// that pad a fixed-width field.
std::string ChaveDoValor(std::string_view valor);

// The whole line the converter writes for a bill, its line feed included.
std::string InstrucaoDeChave(std::string_view chave);

#endif
