#include <folimar/cm4.h>

#include <cstdio>
#include <cstring>

#include <folimar/cbt.h>

namespace {

constexpr size_t kCabecalho = 128;
constexpr size_t kValorCabecalho = 54;
constexpr unsigned char kAssinaturas[2][4] = {{0x30, 0x7E, 0x00, 0x00}, {0x30, 0x00, 0x00, 0x7C}};

bool TemAssinatura(const unsigned char *cab) {
    for (const auto &a : kAssinaturas) {
        if (std::memcmp(cab, a, sizeof a) == 0) return true;
    }
    return false;
}

// A record cut short by the end of the file keeps the bytes that were there
// (the rest of `destino` as it was); the next record header then finds the end.
void LeAte(void *destino, size_t n, FILE *fp) {
    size_t lidos = std::fread(destino, 1, n, fp);
    static_cast<void>(lidos);
}

}  // namespace

extern "C" {

int mf4_open(const char *path, FILE **fp, int *value, char *has_header) {
    *value = 0;
    *has_header = 0;
    *fp = std::fopen(path, "rb");
    if (*fp == nullptr) return -1;

    unsigned char cab[kCabecalho];
    if (std::fread(cab, 1, sizeof cab, *fp) == sizeof cab && TemAssinatura(cab)) {
        *has_header = 1;
        *value = get_long(cab + kValorCabecalho);
    } else {
        std::rewind(*fp);
    }
    return 0;
}

int mf4_read(FILE *fp, char *buf, char *is_type2) {
    for (;;) {
        unsigned char cab[2];
        if (std::fread(cab, 1, sizeof cab, fp) != sizeof cab) return -1;
        int tipo = cab[0] >> 4;
        size_t n = (cab[0] & 0x0F) << 8 | cab[1];
        bool entregue = tipo == 4 || tipo == 2;

        char descarte[4096];
        LeAte(entregue ? buf : descarte, n, fp);
        LeAte(descarte, (4 - (n + 2) % 4) % 4, fp);
        *is_type2 = tipo == 2;
        if (entregue) return 0;
    }
}

}  // extern "C"
