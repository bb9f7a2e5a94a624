// The record a part PDF carries about itself: which of the stream's splits
// it is, the sides it holds, the stream it was drawn from and the documents
// whose sides it holds. The joiner reads it to refuse parts that do not
// belong together and to write the outline of the whole stream.
//
// The record travels as the PDF's /Keywords, one line of printable ASCII
// without parentheses or backslash, so that cairo writes it as a literal
// string the joiner finds as it was written:
//   folimar-parte/1 k=2 n=3 lados=35-68 total=100 fluxo=123456 md5=<hex>
//   docs=3:10:0,4:24:1
// (documents: global number, sides in this part, 1 when duplex). A part with
// no sides writes where it stands, lados=35-34 (0-0 is read too), and docs=-;
// its PDF holds the blank page cairo writes for a surface that drew nothing,
// which the joiner leaves out.
//
// A part made to travel (--parte) also carries what proves it whole: its
// last line, after %%EOF, is a seal with the MD5 digest of every byte before
// it,
//   %folimar-selo md5=<hex>
// which the joiner checks before it writes anything. The digest cannot be
// inside the bytes it covers, and a part written to standard output cannot
// be gone back over, so it follows them; a reader takes the line for a
// comment.
#ifndef FOLIMAR_RENDER_PARTE_H
#define FOLIMAR_RENDER_PARTE_H

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct DocumentoDaParte {
    long documento;  // global document number, 1-based
    long lados;      // its sides in this part
    bool duplex;
};

struct RegistroParte {
    int k = 1, n = 1;                                          // this part is the k-th of n
    long primeiro_lado = 0, ultimo_lado = 0, total_lados = 0;  // global 1-based; may hold 0 sides
    unsigned long long tamanho_fluxo = 0;                      // bytes of the whole stream
    std::string md5_fluxo;                                     // hex digest of the whole stream
    std::vector<DocumentoDaParte> documentos;
};

std::string EscreveRegistroParte(const RegistroParte &registro);

// The record written by EscreveRegistroParte; nullopt for anything else,
// including a record whose numbers do not agree with each other (k outside
// 1..n, sides out of order or past the total, documents' sides not adding up
// to the part's).
std::optional<RegistroParte> LeRegistroParte(std::string_view texto);

// Sets the record as the keywords of a cairo PDF surface.
void GravaRegistroParte(cairo_surface_t *superficie, const RegistroParte &registro);

// The seal of bytes as they are written: Anexa each, then Linha.
class Selador {
  public:
    Selador();
    ~Selador();
    Selador(const Selador &) = delete;
    Selador &operator=(const Selador &) = delete;
    // False when no MD5 can be had (OpenSSL without it).
    bool Pronto() const;
    void Anexa(std::string_view bytes);
    // The seal's line, "\n"-ended, of the bytes given so far.
    std::string Linha();

  private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

// The seal at the end of `cauda` (the file's last bytes): its digest, and
// in `tamanho_linha` how many bytes the line takes; nullopt when the file
// does not end with one.
std::optional<std::string> LeSelo(std::string_view cauda, size_t &tamanho_linha);

// The seal's line for `bytes` (whole in memory, for tests and tools).
std::string SeloDe(std::string_view bytes);

#endif
