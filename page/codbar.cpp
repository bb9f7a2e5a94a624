#include "page/codbar.h"

#include <folimar/bar.h>
#include <zint.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "page/pagina.h"

namespace {

struct DefTipo {
    std::string_view nome;
    Simbologia simbologia;
};

// The names each kind is known by, as format authors write them.
constexpr DefTipo kTipos[] = {
    {"I25", Simbologia::I25},
    {"25", Simbologia::I25},
    {"ITF", Simbologia::I25},
    {"2OF5", Simbologia::I25},
    {"I2OF5", Simbologia::I25},
    {"C128", Simbologia::Code128},
    {"128", Simbologia::Code128},
    {"128C", Simbologia::Code128C},
    {"CODE128", Simbologia::Code128},
    {"C39", Simbologia::Code39},
    {"39", Simbologia::Code39},
    {"CODE39", Simbologia::Code39},
    {"QRCODE", Simbologia::QRCode},
    {"QR", Simbologia::QRCode},
    {"DATAMATRIX", Simbologia::DataMatrix},
    {"DM", Simbologia::DataMatrix},
};

bool Igual(std::string_view tipo, std::string_view nome) {
    if (tipo.size() != nome.size()) return false;
    for (size_t i = 0; i < tipo.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(tipo[i])) != nome[i]) return false;
    return true;
}

// The characters of full Code 39, and of the support library's alphabet.
constexpr std::string_view kCode39 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
constexpr std::string_view kCode39Suporte = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A byte no kind carries: one the renderer does not draw (page/pagina.h).
bool TemControle(std::string_view s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return !Desenhavel(static_cast<unsigned char>(c)); });
}

bool So(std::string_view s, std::string_view alfabeto) {
    return std::all_of(s.begin(), s.end(),
                       [&](char c) { return alfabeto.find(c) != std::string_view::npos; });
}

bool SoDigitos(std::string_view s) {
    return So(s, "0123456789");
}

struct LiberaSimbolo {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};
using Simbolo = std::unique_ptr<zint_symbol, LiberaSimbolo>;

// The symbol of `conteudo` in libzint's `tipo`, its bytes as they stand,
// drawn as vectors without quiet zones or text; null when libzint refuses
// the content.
Simbolo Codifica(int tipo, std::string_view conteudo, int opcao1 = 0, int opcao3 = 0, int eci = 0) {
    Simbolo s(ZBarcode_Create());
    if (!s) throw std::bad_alloc();
    s->symbology = tipo;
    s->eci = eci;
    s->input_mode = DATA_MODE;
    s->show_hrt = 0;
    s->option_1 = opcao1;
    s->option_3 = opcao3;
    s->output_options |= BARCODE_NO_QUIET_ZONES;
    const auto *bytes = reinterpret_cast<const unsigned char *>(conteudo.data());
    if (ZBarcode_Encode(s.get(), bytes, static_cast<int>(conteudo.size())) >= ZINT_ERROR)
        return nullptr;
    if (ZBarcode_Buffer_Vector(s.get(), 0) >= ZINT_ERROR || s->vector == nullptr || s->width <= 0)
        return nullptr;
    return s;
}

// The rectangles of a symbol's vectors as modules: x0, y0, x1, y1 (end
// excluded), rounded to whole modules (libzint places them on a grid of
// modules of vector->width / width each).
template <typename F>
void Modulos(const zint_symbol &s, F &&poe) {
    const double unidade = s.vector->width / s.width;
    for (const zint_vector_rect *r = s.vector->rectangles; r != nullptr; r = r->next) {
        const int x0 = static_cast<int>(std::lround(r->x / unidade));
        const int x1 = static_cast<int>(std::lround((r->x + r->width) / unidade));
        const int y0 = static_cast<int>(std::lround(r->y / unidade));
        const int y1 = static_cast<int>(std::lround((r->y + r->height) / unidade));
        poe(x0, y0, x1, y1);
    }
}

void PoeBarra(unsigned char *padrao, int m) {
    padrao[m / 8] |= static_cast<unsigned char>(0x80 >> (m % 8));
}

// A linear symbol of libzint packed as the support library packs its own.
// Code 39 characters are 12 modules with a gap of one; each gap is widened
// to two, and one of two follows the stop, as the support library draws
// them, so that every Code 39 has one geometry (and its parts, PartesDe).
int PadraoZint(Simbologia s, std::string_view conteudo, unsigned char *padrao) {
    const bool code39 = s == Simbologia::Code39;
    Simbolo simbolo = Codifica(code39 ? BARCODE_CODE39 : BARCODE_CODE128, conteudo);
    if (!simbolo) return -1;
    const int largura = simbolo->width;
    const int modulos = code39 ? (largura + 1) / 13 * 14 : largura;
    if (code39 && (largura + 1) % 13 != 0) return -1;
    if (modulos > 8 * static_cast<int>(kPadraoCodBar - 1)) return -1;
    std::memset(padrao, 0, kPadraoCodBar);
    Modulos(*simbolo, [&](int x0, int, int x1, int) {
        for (int m = std::max(x0, 0); m < std::min(x1, largura); ++m)
            PoeBarra(padrao, code39 ? m / 13 * 14 + m % 13 : m);
    });
    return modulos;
}

}  // namespace

Simbologia SimbologiaDe(std::string_view tipo) {
    for (const auto &t : kTipos)
        if (Igual(tipo, t.nome)) return t.simbologia;
    return Simbologia::Nenhuma;
}

std::string NomesDeTipo() {
    std::string r;
    for (const auto &t : kTipos) {
        if (Matricial(t.simbologia)) continue;
        if (!r.empty()) r += ", ";
        r += t.nome;
    }
    return r;
}

bool Matricial(Simbologia s) {
    return s == Simbologia::QRCode || s == Simbologia::DataMatrix;
}

std::string_view DescricaoDe(Simbologia s) {
    switch (s) {
        case Simbologia::I25:
            return "I25 (numero par de algarismos)";
        case Simbologia::Code128C:
            return "Code 128 C (numero par de algarismos)";
        case Simbologia::Code128:
            return "Code 128 (ASCII imprimivel)";
        case Simbologia::Code39:
            return "Code 39 (maiusculas, algarismos e - . $ / + % espaco)";
        case Simbologia::QRCode:
            return "QR Code (ate 2331 bytes, sem bytes de controle)";
        case Simbologia::DataMatrix:
            return "Data Matrix (ate 1556 bytes, sem bytes de controle)";
        case Simbologia::Nenhuma:
            break;
    }
    return "";
}

PartesCodBar PartesDe(Simbologia s) {
    switch (s) {
        case Simbologia::I25:
            return {4, 18, 5};  // "1010", a pair of digits, "11101"
        case Simbologia::Code128C:
        case Simbologia::Code128:
            return {11, 11, 13};  // the start, a symbol of any set or the check, the stop
        case Simbologia::Code39:
            return {0, 14, 0};  // a character and its gap, "*" at both ends
        default:
            break;
    }
    return {0, 0, 0};
}

int PadraoDe(Simbologia s, std::string_view conteudo, unsigned char *padrao) {
    if (TemControle(conteudo) || conteudo.find('\0') != std::string_view::npos) return -1;
    // The support library's encoders take a terminated text.
    const std::string texto(conteudo);
    switch (s) {
        case Simbologia::I25:
            return texto.size() % 2 != 0 ? -1 : i25(texto.c_str(), padrao);
        case Simbologia::Code128C:
            return code128c(texto.c_str(), padrao);
        case Simbologia::Code128:
            // Digits in pairs are drawn by the support library, as they
            // always were; anything else by libzint, which also changes to
            // set C for the runs of digits inside it.
            if (SoDigitos(conteudo) && conteudo.size() % 2 == 0)
                return code128c(texto.c_str(), padrao);
            if (conteudo.empty() || !std::all_of(conteudo.begin(), conteudo.end(), [](char c) {
                    return static_cast<unsigned char>(c) < 0x7f;
                }))
                return -1;
            return PadraoZint(s, conteudo, padrao);
        case Simbologia::Code39:
            if (!So(conteudo, kCode39)) return -1;
            if (So(conteudo, kCode39Suporte)) return code39(texto.c_str(), padrao);
            return PadraoZint(s, conteudo, padrao);
        default:
            break;
    }
    return -1;
}

bool MatrizDe(Simbologia s, std::string_view conteudo, Matriz &m) {
    m = Matriz{};
    if (!Matricial(s) || conteudo.empty() || TemControle(conteudo)) return false;
    // A QR Code's bytes are ISO-8859-1 by its standard, but readers guess
    // (zbarimg read a line of Latin-1 letters as Shift JIS): with a byte
    // beyond ASCII the symbol says so, ECI 3. An ASCII one (a payment
    // string) stays without it.
    const bool latin1 = std::any_of(conteudo.begin(), conteudo.end(),
                                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    Simbolo simbolo = s == Simbologia::QRCode
                          ? Codifica(BARCODE_QRCODE, conteudo, 2, 0, latin1 ? 3 : 0)
                          : Codifica(BARCODE_DATAMATRIX, conteudo, 0, DM_SQUARE);
    if (!simbolo || simbolo->rows != simbolo->width) return false;
    const int lado = simbolo->width;
    m.lado = lado;
    m.modulos.assign(static_cast<size_t>(lado) * static_cast<size_t>(lado), 0);
    Modulos(*simbolo, [&](int x0, int y0, int x1, int y1) {
        for (int y = std::max(y0, 0); y < std::min(y1, lado); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, lado); ++x)
                m.modulos[static_cast<size_t>(y) * static_cast<size_t>(lado) +
                          static_cast<size_t>(x)] = 1;
    });
    return true;
}

int ZonaDeSilencio(Simbologia s) {
    return s == Simbologia::QRCode ? 4 : s == Simbologia::DataMatrix ? 1 : 0;
}

std::string_view ConteudoDoCodigo2D(std::string_view linha) {
    const size_t inicio = linha.find_first_not_of(' ');
    if (inicio == std::string_view::npos) return {};
    return linha.substr(inicio, linha.find_last_not_of(' ') - inicio + 1);
}
