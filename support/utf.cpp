#include <folimar/utf.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Code point of each byte 0x80 + i: Windows-1252, with 0x81, 0x8D, 0x8F,
// 0x90 and 0x9D, which it leaves undefined, as the code points of the same value.
// clang-format off
constexpr uint32_t unicode[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8
};
// clang-format on

// Byte whose code point is `cp`, or -1.
int ascii(int cp) {
    for (int i = 0; i < 128; ++i) {
        if (unicode[i] == static_cast<uint32_t>(cp)) return 0x80 + i;
    }
    return -1;
}

// UTF-8 form of the code point of byte `c` (0x80 to 0xFF), no terminator.
int utf8(unsigned char c, char *out) {
    uint32_t cp = unicode[c - 0x80];
    auto poe = [&](int i, uint32_t v) { out[i] = static_cast<char>(v); };
    if (cp < 0x800) {
        poe(0, 0xC0 | cp >> 6);
        poe(1, 0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        poe(0, 0xE0 | cp >> 12);
        poe(1, 0x80 | (cp >> 6 & 0x3F));
        poe(2, 0x80 | (cp & 0x3F));
        return 3;
    }
    poe(0, 0xF0 | cp >> 18);
    poe(1, 0x80 | (cp >> 12 & 0x3F));
    poe(2, 0x80 | (cp >> 6 & 0x3F));
    poe(3, 0x80 | (cp & 0x3F));
    return 4;
}

bool EspecialXml(unsigned char c) {
    return c == '"' || c == '&' || c == '\'' || c == '<' || c == '>';
}

char *Escapa(const char *src, char *dst, bool utf) {
    for (const char *p = src; *p != '\0'; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (utf && c >= 0x80) {
            dst += utf8(c, dst);
        } else if (EspecialXml(c)) {
            dst += std::sprintf(dst, "&#%d;", c);
        } else {
            *dst++ = *p;
        }
    }
    *dst = '\0';
    return dst;
}

// Bytes a UTF-8 sequence takes by its lead byte, 1 for any other byte.
int BytesDaSequencia(unsigned char c) {
    if (c >= 0xF0) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

// Code point of the complete sequence of `n` bytes at `p`.
int CodigoUtf8(const unsigned char *p, int n) {
    static constexpr unsigned char kMascaraInicial[5] = {0, 0, 0x1F, 0x0F, 0x0F};
    int cp = p[0] & kMascaraInicial[n];
    for (int i = 1; i < n; ++i)
        cp = cp << 6 | (p[i] & 0x3F);
    return cp;
}

// Decodes the reference "&#number ... ;" at `p` into `*dst`; returns the
// position after its ";", or null when there is none or no number.
char *Referencia(char *p, char *dst) {
    char *fim = std::strchr(p + 2, ';');
    if (fim == nullptr) return nullptr;
    *fim = '\0';
    char *depois;
    long valor = std::strtol(p + 2, &depois, 10);
    if (depois == p + 2) {
        *fim = ';';
        return nullptr;
    }
    *dst = static_cast<char>(valor);
    return fim + 1;
}

bool Digito(char c) {
    return c >= '0' && c <= '9';
}

struct Reescrita {
    const char *depois;   // text after "&#"
    const char *escrita;  // written instead
};
constexpr Reescrita kReescritas[] = {
    {"38;quot;", "&#34;"}, {"38;amp;", "&#38;"}, {"38;apos;", "&#39;"},
    {"38;lt;", "&#60;"},   {"38;gt;", "&#62;"},
};

}  // namespace

extern "C" {

char *asc2utf(const char *src, char *dst) {
    return Escapa(src, dst, true);
}

char *asc2iso(const char *src, char *dst) {
    return Escapa(src, dst, false);
}

char *utf2asc(char *src, char *dst, char refs) {
    char *p = src;
    while (*p != '\0') {
        auto *u = reinterpret_cast<unsigned char *>(p);
        int n = BytesDaSequencia(u[0]);
        if (n > 1) {
            int lidos = 1;
            while (lidos < n && u[lidos] != 0)
                ++lidos;
            *dst++ = static_cast<char>(lidos == n ? ascii(CodigoUtf8(u, n)) : -1);
            p += lidos;
            continue;
        }
        if (refs != 0 && p[0] == '&' && p[1] == '#') {
            char *seguinte = Referencia(p, dst);
            if (seguinte != nullptr) {
                ++dst;
                p = seguinte;
                continue;
            }
        }
        *dst++ = *p++;
    }
    *dst++ = '\n';
    *dst = '\0';
    return dst;
}

char *xml2asc(char *src, char *dst) {
    char *p = src;
    while (*p != '\0') {
        bool referencia = p[0] == '&' && p[1] == '#' && p[2] != '\0' && p[3] != '\0' && p[4] == ';';
        const Reescrita *r = nullptr;
        if (referencia) {
            for (const Reescrita &e : kReescritas) {
                if (std::strncmp(p + 2, e.depois, std::strlen(e.depois)) == 0) {
                    r = &e;
                    break;
                }
            }
        }
        if (r != nullptr) {
            size_t n = std::strlen(r->escrita);
            std::memcpy(dst, r->escrita, n);
            dst += n;
            p += 2 + std::strlen(r->depois);
        } else if (referencia && Digito(p[2])) {
            // The number is read as "%d" reads it: the leading digit, and the
            // second byte only when it is a digit too ("&#6x;" is byte 6).
            int numero = p[2] - '0';
            if (Digito(p[3])) numero = 10 * numero + (p[3] - '0');
            *dst++ = static_cast<char>(numero);
            p[4] = '\0';
            p += 5;
        } else {
            *dst++ = *p++;
        }
    }
    *dst = '\0';
    return dst;
}

}  // extern "C"

namespace {

// Length of the valid UTF-8 sequence that starts at `s` (at most `n` bytes
// available), its code point in `cp`; 0 when the bytes start no valid
// sequence; -1 when they could start one that the end of the text cuts.
int Sequencia(const unsigned char *s, size_t n, uint32_t &cp) {
    const unsigned char c = s[0];
    int len;
    unsigned char min = 0x80, max = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
        if (c == 0xE0) min = 0xA0;  // overlong
        if (c == 0xED) max = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
        if (c == 0xF0) min = 0x90;  // overlong
        if (c == 0xF4) max = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    for (int i = 1; i < len; ++i) {
        if (static_cast<size_t>(i) >= n) return -1;
        const unsigned char b = s[i];
        if (i == 1 ? (b < min || b > max) : (b < 0x80 || b > 0xBF)) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    return len;
}

}  // namespace

namespace {

// utf2iso and utf2win: what becomes of a code point above U+007F.
template <typename Byte>
size_t Converte(const char *src, size_t n, int fim, char *dst, size_t *escritos,
                utf2iso_conta *conta, Byte byte) {
    const auto *s = reinterpret_cast<const unsigned char *>(src);
    size_t i = 0, o = 0;
    while (i < n) {
        if (s[i] < 0x80) {
            dst[o++] = src[i++];
            continue;
        }
        uint32_t cp = 0;
        const int len = Sequencia(s + i, n - i, cp);
        if (len < 0 && !fim) break;
        if (len <= 0) {
            ++conta->invalidos;
            dst[o++] = src[i++];
            continue;
        }
        ++conta->sequencias;
        const int b = byte(cp);
        if (b < 0) {
            ++conta->trocados;
            dst[o++] = '?';
        } else {
            dst[o++] = static_cast<char>(b);
        }
        i += static_cast<size_t>(len);
    }
    *escritos = o;
    return i;
}

}  // namespace

size_t utf2iso(const char *src, size_t n, int fim, char *dst, size_t *escritos,
               utf2iso_conta *conta) {
    return Converte(src, n, fim, dst, escritos, conta,
                    [](uint32_t cp) { return cp > 0xFF ? -1 : static_cast<int>(cp); });
}

int uni2asc(unsigned long cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    return cp > 0xFFFF ? -1 : ascii(static_cast<int>(cp));
}

size_t utf2win(const char *src, size_t n, int fim, char *dst, size_t *escritos,
               utf2iso_conta *conta) {
    return Converte(src, n, fim, dst, escritos, conta, [](uint32_t cp) { return uni2asc(cp); });
}
