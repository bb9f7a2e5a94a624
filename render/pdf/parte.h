// The record a part PDF carries about itself: which of the stream's splits
// it is, the sides it holds, the stream it was drawn from, what drew it and
// the documents whose sides it holds. The joiner reads it to refuse parts
// that do not belong together and to write the outline of the whole stream.
//
// The record travels as the PDF's /Keywords, one line of printable ASCII
// without parentheses or backslash, so that cairo writes it as a literal
// string the joiner finds as it was written:
//   folimar-parte/2 k=2 n=3 lados=35-68 total=100 fluxo=123456 md5=<hex>
//   versao=2.2.3 cairo=1.16.0 fontes=<hex> docs=3:10:0,4:24:1
// (what drew it: the program's version, cairo's as the process ran it, and
// a digest of the font files it drew with; documents: global number, sides
// in this part, 1 when duplex). The number after the mark is the record's
// form: a part of another form was drawn by another version. A part with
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
    // Hex digest of the whole stream. Empty in the records a run keeps for
    // its own parts (--jobs, a single run's one part), which are never
    // written: the run's first pass does not digest the stream, and its
    // parts are one stream by the run's own plan.
    std::string md5_fluxo;
    // What drew the part: the program's version, cairo's, and the digest
    // of the fonts' identity (ParteDesenhadaAqui). Empty in a run's own.
    std::string versao, cairo, fontes;
    std::vector<DocumentoDaParte> documentos;
};

// The form of the records this program writes and reads.
inline constexpr int kFormatoRegistro = 2;

// A record to be written: every field set (a run's own records are not).
std::string EscreveRegistroParte(const RegistroParte &registro);

// The record written by EscreveRegistroParte; nullopt for anything else,
// including a record whose numbers do not agree with each other (k outside
// 1..n, sides out of order or past the total, documents' sides not adding up
// to the part's) and a record of another form.
std::optional<RegistroParte> LeRegistroParte(std::string_view texto);

// The form of a record of this program's, whatever its form ("folimar-
// parte/N ..." gives N); 0 for a text that is no record of the program's.
int FormatoDoRegistro(std::string_view texto);

// The record's fields of what drew a part in this process: the program's
// version, cairo's as it runs, and the digest of `fontes`, a text that
// names the font files the drawing uses.
void ParteDesenhadaAqui(RegistroParte &registro, std::string_view fontes);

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
    // The digest of the bytes given so far, in hex (empty without MD5).
    std::string Hex();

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

// The MD5 digest of `bytes` in hex; empty when no MD5 can be had.
std::string Md5Hex(std::string_view bytes);

#endif
