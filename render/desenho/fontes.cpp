#include "render/desenho/fontes.h"

#include <cairo-ft.h>
#include <folimar/utf.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/descritores.h"

namespace {

// [face][bold][italic]
cairo_font_face_t *faces[2][2][2] = {};

constexpr const char *kFamilias[2] = {"Liberation Mono", "Liberation Sans"};

// fontconfig's match of the face: the family itself or nothing.
FcPattern *Casa(const char *familia, bool negrito, bool italico) {
    FcPattern *p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(familia));
    FcPatternAddInteger(p, FC_WEIGHT, negrito ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italico ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    FcPattern *achado = FcFontMatch(nullptr, p, &r);
    FcPatternDestroy(p);
    FcChar8 *nome = nullptr;
    // fontconfig always finds something; a substitute would draw the page
    // with other metrics, so only the family itself is taken.
    if (achado == nullptr || FcPatternGetString(achado, FC_FAMILY, 0, &nome) != FcResultMatch ||
        std::strcmp(reinterpret_cast<const char *>(nome), familia) != 0) {
        if (achado != nullptr) FcPatternDestroy(achado);
        return nullptr;
    }
    return achado;
}

cairo_font_face_t *Procura(const char *familia, bool negrito, bool italico, std::string &erro) {
    FcPattern *achado = Casa(familia, negrito, italico);
    if (achado == nullptr) {
        erro =
            std::string("Erro: fonte [") + familia + "] nao encontrada (pacote fonts-liberation2)";
        return nullptr;
    }
    cairo_font_face_t *face = cairo_ft_font_face_create_for_pattern(achado);
    FcPatternDestroy(achado);
    return face;
}

}  // namespace

bool CarregaFaces(std::string &erro) {
    if (faces[0][0][0] != nullptr) return true;
    for (int f = 0; f < 2; ++f)
        for (int n = 0; n < 2; ++n)
            for (int i = 0; i < 2; ++i) {
                faces[f][n][i] = Procura(kFamilias[f], n != 0, i != 0, erro);
                if (faces[f][n][i] == nullptr) {
                    LiberaFaces();
                    return false;
                }
            }
    return true;
}

std::string DescricaoDasFaces() {
    std::string d;
    for (int f = 0; f < 2; ++f)
        for (int n = 0; n < 2; ++n)
            for (int i = 0; i < 2; ++i) {
                FcPattern *achado = Casa(kFamilias[f], n != 0, i != 0);
                FcChar8 *arquivo = nullptr;
                int versao = 0;
                struct stat st {};
                if (achado != nullptr &&
                    FcPatternGetString(achado, FC_FILE, 0, &arquivo) == FcResultMatch) {
                    const char *caminho = reinterpret_cast<const char *>(arquivo);
                    const char *barra = std::strrchr(caminho, '/');
                    d += barra != nullptr ? barra + 1 : caminho;
                    if (::stat(caminho, &st) != 0) st.st_size = -1;
                    FcPatternGetInteger(achado, FC_FONTVERSION, 0, &versao);
                }
                d += ':';
                d += std::to_string(st.st_size);
                d += ':';
                d += std::to_string(versao);
                d += '\n';
                if (achado != nullptr) FcPatternDestroy(achado);
            }
    return d;
}

void LiberaFaces() {
    for (auto &f : faces)
        for (auto &n : f)
            for (auto &i : n) {
                if (i != nullptr) cairo_font_face_destroy(i);
                i = nullptr;
            }
}

void LiberaBibliotecas() {
    // What cairo and fontconfig keep for the process (font caches, the
    // configuration), handed back so that a leak checker sees only leaks.
    cairo_debug_reset_static_data();
    FcFini();
}

Fontes::Fontes(double escala) : escala_(escala), opcoes_(cairo_font_options_create()) {
    // Unhinted metrics: the same advances on every surface and resolution,
    // so a PNG shows the PDF's layout.
    cairo_font_options_set_hint_metrics(opcoes_, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(opcoes_, CAIRO_HINT_STYLE_NONE);
}

Fontes::~Fontes() {
    for (auto &[chave, f] : cache_)
        cairo_scaled_font_destroy(f.fonte);
    cairo_font_options_destroy(opcoes_);
}

const FonteEscalada &Fontes::De(const Fonte &f) {
    const auto chave =
        std::make_tuple(f.face == Face::Mono ? 0 : 1, f.tamanho, f.negrito, f.italico);
    auto it = cache_.find(chave);
    if (it != cache_.end()) return it->second;
    FonteEscalada &e = cache_[chave];
    cairo_matrix_t tamanho, ctm;
    cairo_matrix_init_scale(&tamanho, f.tamanho, f.tamanho);
    cairo_matrix_init_scale(&ctm, escala_, escala_);
    e.fonte = cairo_scaled_font_create(faces[std::get<0>(chave)][f.negrito][f.italico], &tamanho,
                                       &ctm, opcoes_);
    if (cairo_scaled_font_status(e.fonte) != CAIRO_STATUS_SUCCESS && erro_.empty()) {
        erro_ = std::string("a fonte [") + kFamilias[std::get<0>(chave)] +
                (f.negrito ? " Bold" : "") + (f.italico ? " Italic" : "") +
                "] nao pode ser carregada";
        // Its file is opened only now: with no descriptor left, that is why.
        if (SemDescritores()) erro_ = ComMotivo(erro_, EMFILE);
    }
    for (int b = 0; b < 256; ++b) {
        // The byte's character in UTF-8: ISO-8859-1, and the Windows-1252
        // characters at 0x80 to 0x9F (the euro sign, dashes, curly
        // quotes...), as the support library maps the 8-bit set.
        char utf8[8] = {static_cast<char>(b)};
        int n = 1;
        if (b >= 0x80) {
            const char byte[2] = {static_cast<char>(b), 0};
            n = static_cast<int>(asc2utf(byte, utf8) - utf8);
        }
        cairo_glyph_t *glifos = nullptr;
        int ng = 0;
        const cairo_status_t st = cairo_scaled_font_text_to_glyphs(e.fonte, 0, 0, utf8, n, &glifos,
                                                                   &ng, nullptr, nullptr, nullptr);
        // A lookup that failed (out of memory) is no character missing from
        // the font: the side drawn with it is no page.
        if (st != CAIRO_STATUS_SUCCESS && erro_.empty()) erro_ = "memoria insuficiente";
        if (st == CAIRO_STATUS_SUCCESS && ng == 1) {
            e.glifo[b] = glifos[0].index;
            cairo_text_extents_t ext;
            cairo_scaled_font_glyph_extents(e.fonte, glifos, 1, &ext);
            e.avanco[b] = ext.x_advance;
        }
        cairo_glyph_free(glifos);
    }
    return e;
}
