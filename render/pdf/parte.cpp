/*
 * Writes and reads the one-line record that describes a part, and makes and recognises the seal
 * line that ends a file. The record is a mark with its format number followed by key=value words
 * in a fixed order; EscreveRegistroParte and LeRegistroParte must keep that order alike, and a
 * change in one needs the same in the other. Reading also checks that the numbers agree with each
 * other. The digests all go through Selador, which takes bytes by Anexa and is closed by one call
 * of Hex or Linha.
 */
#include "render/pdf/parte.h"

#include <cairo-pdf.h>
#include <openssl/evp.h>

#include <charconv>
#include <limits>

#include "render/pdf/versao.h"

namespace {

constexpr std::string_view kPrefixo = "folimar-parte/";
const std::string kMarca = std::string(kPrefixo) + std::to_string(kFormatoRegistro);
constexpr std::string_view kSelo = "%folimar-selo md5=";

// The next space-separated word of `texto` from `pos`.
std::string_view Palavra(std::string_view texto, size_t &pos) {
    // Only the space separates words; a tab or line end stays inside one. At the end of the text
    // the word is empty.
    while (pos < texto.size() && texto[pos] == ' ')
        ++pos;
    const size_t inicio = pos;
    while (pos < texto.size() && texto[pos] != ' ')
        ++pos;
    return texto.substr(inicio, pos - inicio);
}

// The value of "chave=valor", empty optional when the word has another key.
std::optional<std::string_view> Valor(std::string_view palavra, std::string_view chave) {
    // The '=' must come right after the key, so "kk=1" is not taken for "k". An empty value such
    // as "k=" is returned as present and left to the caller to refuse.
    if (palavra.size() <= chave.size() || palavra.substr(0, chave.size()) != chave ||
        palavra[chave.size()] != '=')
        return std::nullopt;
    return palavra.substr(chave.size() + 1);
}

// A whole decimal number without sign, and nothing else.
template <typename T>
bool Numero(std::string_view texto, T &valor) {
    // from_chars would take a '-' for a signed type, hence the test of the first byte. It reports
    // a number too large for T as an error, and the comparison of `fim` refuses trailing bytes, as
    // in "12x".
    if (texto.empty() || texto[0] < '0' || texto[0] > '9') return false;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    return erro == std::errc() && fim == texto.data() + texto.size();
}

bool Hexadecimal(std::string_view texto) {
    // The form Selador::Hex writes for an MD5: 16 bytes, two lower-case digits each.
    if (texto.size() != 32) return false;
    for (const char c : texto)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A version's text: printable ASCII but the space, parentheses and the
// backslash, which the record cannot carry as it is.
bool Simbolo(std::string_view texto) {
    if (texto.empty()) return false;
    // Bytes from 0x80 up are refused whether char is signed or not: they are either negative, so
    // below the space, or above 0x7f.
    for (const char c : texto)
        if (c <= ' ' || c >= 0x7f || c == '(' || c == ')' || c == '\\') return false;
    return true;
}

bool LeDocumentos(std::string_view texto, std::vector<DocumentoDaParte> &documentos) {
    if (texto == "-") return true;
    size_t pos = 0;
    // The `<=` gives a trailing comma one more, empty item, which is refused for having no colon.
    // After the last item `pos` is size + 1 and the loop ends.
    while (pos <= texto.size()) {
        size_t fim = texto.find(',', pos);
        if (fim == std::string_view::npos) fim = texto.size();
        const std::string_view item = texto.substr(pos, fim - pos);
        const size_t a = item.find(':');
        const size_t b = a == std::string_view::npos ? a : item.find(':', a + 1);
        if (b == std::string_view::npos) return false;
        DocumentoDaParte d{};
        int duplex = 0;
        if (!Numero(item.substr(0, a), d.documento) ||
            !Numero(item.substr(a + 1, b - a - 1), d.lados) ||
            !Numero(item.substr(b + 1), duplex) || duplex > 1 || d.documento < 1 || d.lados < 1)
            return false;
        d.duplex = duplex == 1;
        // Numbers must rise strictly, which also rules out a document listed twice.
        if (!documentos.empty() && d.documento <= documentos.back().documento) return false;
        documentos.push_back(d);
        pos = fim + 1;
    }
    return true;
}

}  // namespace

std::string EscreveRegistroParte(const RegistroParte &r) {
    // Nothing is checked here: a `versao` or `cairo` with a space in it would be written but not
    // read back.
    std::string s(kMarca);
    s += " k=" + std::to_string(r.k) + " n=" + std::to_string(r.n);
    s += " lados=" + std::to_string(r.primeiro_lado) + "-" + std::to_string(r.ultimo_lado);
    s += " total=" + std::to_string(r.total_lados);
    s += " fluxo=" + std::to_string(r.tamanho_fluxo) + " md5=" + r.md5_fluxo;
    s += " versao=" + r.versao + " cairo=" + r.cairo + " fontes=" + r.fontes + " docs=";
    // "-" marks an empty list, so that the word still has a value.
    if (r.documentos.empty()) s += "-";
    for (size_t i = 0; i < r.documentos.size(); ++i) {
        const DocumentoDaParte &d = r.documentos[i];
        if (i > 0) s += ",";
        s += std::to_string(d.documento) + ":" + std::to_string(d.lados) + ":" +
             (d.duplex ? "1" : "0");
    }
    return s;
}

std::optional<RegistroParte> LeRegistroParte(std::string_view texto) {
    size_t pos = 0;
    // Another format number fails here as well; FormatoDoRegistro tells that case from a text with
    // no mark.
    if (Palavra(texto, pos) != kMarca) return std::nullopt;
    RegistroParte r;
    std::optional<std::string_view> v;
    // Each word must be the expected one, so a key that is missing, unknown or out of place ends
    // the reading.
    if (!(v = Valor(Palavra(texto, pos), "k")) || !Numero(*v, r.k)) return std::nullopt;
    if (!(v = Valor(Palavra(texto, pos), "n")) || !Numero(*v, r.n)) return std::nullopt;
    if (!(v = Valor(Palavra(texto, pos), "lados"))) return std::nullopt;
    const size_t traco = v->find('-');
    if (traco == std::string_view::npos || !Numero(v->substr(0, traco), r.primeiro_lado) ||
        !Numero(v->substr(traco + 1), r.ultimo_lado))
        return std::nullopt;
    if (!(v = Valor(Palavra(texto, pos), "total")) || !Numero(*v, r.total_lados))
        return std::nullopt;
    if (!(v = Valor(Palavra(texto, pos), "fluxo")) || !Numero(*v, r.tamanho_fluxo))
        return std::nullopt;
    if (!(v = Valor(Palavra(texto, pos), "md5")) || !Hexadecimal(*v)) return std::nullopt;
    r.md5_fluxo = std::string(*v);
    if (!(v = Valor(Palavra(texto, pos), "versao")) || !Simbolo(*v)) return std::nullopt;
    r.versao = std::string(*v);
    if (!(v = Valor(Palavra(texto, pos), "cairo")) || !Simbolo(*v)) return std::nullopt;
    r.cairo = std::string(*v);
    if (!(v = Valor(Palavra(texto, pos), "fontes")) || !Hexadecimal(*v)) return std::nullopt;
    r.fontes = std::string(*v);
    if (!(v = Valor(Palavra(texto, pos), "docs")) || !LeDocumentos(*v, r.documentos))
        return std::nullopt;
    // Nothing may follow the list of documents.
    if (!Palavra(texto, pos).empty()) return std::nullopt;

    // The numbers must agree with each other: the joiner relies on them.
    if (r.k < 1 || r.k > r.n) return std::nullopt;
    // An empty part is written where it stands (lados=35-34) or as 0-0.
    const bool vazia = r.primeiro_lado == 0 && r.ultimo_lado == 0;
    // The - 1 lets 35-34 through, a range of no sides, but not 35-33.
    if (!vazia && (r.primeiro_lado < 1 || r.ultimo_lado < r.primeiro_lado - 1 ||
                   r.ultimo_lado > r.total_lados))
        return std::nullopt;
    long soma = 0;
    for (const DocumentoDaParte &d : r.documentos) {
        // Compared before adding, because the sum itself could overflow.
        if (d.lados > std::numeric_limits<long>::max() - soma) return std::nullopt;
        soma += d.lados;
    }
    // 35-34 gives 0, and as a document has at least one side, an empty part must list none. For
    // 1-7, documents of 4 and 3 sides agree.
    const long lados = vazia ? 0 : r.ultimo_lado - r.primeiro_lado + 1;
    if (soma != lados) return std::nullopt;
    return r;
}

int FormatoDoRegistro(std::string_view texto) {
    size_t pos = 0;
    const std::string_view marca = Palavra(texto, pos);
    int formato = 0;
    // The prefix is compared first, so the substr after it never starts beyond the word's end. A
    // result of 0 means no readable mark.
    if (marca.substr(0, kPrefixo.size()) != kPrefixo ||
        !Numero(marca.substr(kPrefixo.size()), formato))
        return 0;
    return formato;
}

void ParteDesenhadaAqui(RegistroParte &r, std::string_view fontes) {
    // Sets only these three fields; the caller fills the others. Md5Hex gives an empty text when
    // the digest fails, and LeRegistroParte would refuse such a record.
    r.versao = FOLIMAR_VERSAO;
    r.cairo = cairo_version_string();
    r.fontes = Md5Hex(fontes);
}

void GravaRegistroParte(cairo_surface_t *superficie, const RegistroParte &registro) {
    // The temporary string lives until the call returns.
    cairo_pdf_surface_set_metadata(superficie, CAIRO_PDF_METADATA_KEYWORDS,
                                   EscreveRegistroParte(registro).c_str());
}

struct Selador::Estado {
    EVP_MD_CTX *md = nullptr;
    ~Estado() { EVP_MD_CTX_free(md); }
};

Selador::Selador() : e_(std::make_unique<Estado>()) {
    e_->md = EVP_MD_CTX_new();
    // A library set up without MD5 can refuse it here. The context is then dropped, so that a null
    // `md` is the one sign of a Selador that is not ready.
    if (e_->md != nullptr && EVP_DigestInit_ex(e_->md, EVP_md5(), nullptr) != 1) {
        EVP_MD_CTX_free(e_->md);
        e_->md = nullptr;
    }
}

// Defined here because unique_ptr needs the complete Estado to destroy it.
Selador::~Selador() = default;

bool Selador::Pronto() const {
    return e_->md != nullptr;
}

void Selador::Anexa(std::string_view bytes) {
    if (e_->md != nullptr) EVP_DigestUpdate(e_->md, bytes.data(), bytes.size());
}

std::string Selador::Hex() {
    // Finishes the digest, so it is called once and after the last Anexa. The result is empty when
    // there is no context or the digest fails.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    if (e_->md == nullptr || EVP_DigestFinal_ex(e_->md, digest, &n) != 1) n = 0;
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (unsigned i = 0; i < n; ++i) {
        // The high half goes first: byte 0xa7 becomes "a7".
        s += kHex[digest[i] >> 4];
        s += kHex[digest[i] & 0xf];
    }
    return s;
}

std::string Selador::Linha() {
    // Closes the digest through Hex, so the line itself is not part of what it covers.
    return std::string(kSelo) + Hex() + "\n";
}

std::optional<std::string> LeSelo(std::string_view cauda, size_t &tamanho_linha) {
    // 18 bytes of prefix, 32 digits and the line end make 51; one more byte is asked for below,
    // the end of the line before.
    const size_t tamanho = kSelo.size() + 32 + 1;
    if (cauda.size() < tamanho + 1 || cauda.back() != '\n') return std::nullopt;
    const std::string_view linha = cauda.substr(cauda.size() - tamanho);
    // The line follows the end of another.
    if (cauda[cauda.size() - tamanho - 1] != '\n' || linha.substr(0, kSelo.size()) != kSelo)
        return std::nullopt;
    const std::string_view hex = linha.substr(kSelo.size(), 32);
    if (!Hexadecimal(hex)) return std::nullopt;
    // Set only on success; the digest covers the bytes up to this many from the end.
    tamanho_linha = tamanho;
    return std::string(hex);
}

std::string SeloDe(std::string_view bytes) {
    Selador s;
    s.Anexa(bytes);
    return s.Linha();
}

std::string Md5Hex(std::string_view bytes) {
    Selador s;
    s.Anexa(bytes);
    return s.Hex();
}
