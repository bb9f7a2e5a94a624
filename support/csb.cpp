/*
 * Scrambles a text by XOR with a running key and restores it from hex pairs. After each byte the
 * key is rebuilt from the scrambled byte alone, which both directions have, so they step through
 * the same keys. Each direction returns its own static buffer, which its next call overwrites.
 */
#include <folimar/csb.h>

#include <cstdint>

namespace {

constexpr int kMaxBytes = 256;

char criptografada[kMaxBytes + 1];
char descriptografada[kMaxBytes + 1];

// Wide unsigned arithmetic: only bits 8 to 15 of the key are used.
uint32_t Mascara(uint32_t chave) {
    return chave >> 8 & 0xFF;
}

uint32_t ProximaChave(unsigned char embaralhado) {
    return (embaralhado + uint32_t{SP_CHAVE_INICIAL}) * SP_MULTIPLICADOR + SP_SOMA;
}

int ValorHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

extern "C" {

char *sp_crypt(const char *text, int *count) {
    uint32_t chave = SP_CHAVE_INICIAL;
    int n = 0;
    // Text past 256 bytes is dropped; the count, not the terminator, gives the length, as a
    // scrambled byte can be zero.
    for (; n < kMaxBytes && text[n] != '\0'; ++n) {
        auto c = static_cast<unsigned char>(static_cast<unsigned char>(text[n]) ^ Mascara(chave));
        criptografada[n] = static_cast<char>(c);
        chave = ProximaChave(c);
    }
    criptografada[n] = '\0';
    *count = n;
    return criptografada;
}

char *sp_decrypt(const char *hex) {
    uint32_t chave = SP_CHAVE_INICIAL;
    int n = 0;
    for (const char *p = hex; n < kMaxBytes; p += 2, ++n) {
        int alto = ValorHex(p[0]);
        // The second digit is read only after a valid first one, so the loop never looks past the
        // terminator.
        int baixo = alto < 0 ? -1 : ValorHex(p[1]);
        if (baixo < 0) break;
        auto c = static_cast<unsigned char>(alto << 4 | baixo);
        descriptografada[n] = static_cast<char>(c ^ Mascara(chave));
        chave = ProximaChave(c);
    }
    descriptografada[n] = '\0';
    return descriptografada;
}

}  // extern "C"
