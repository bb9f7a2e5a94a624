// What the fuzz targets share: a private scratch folder for the files an input
// becomes, the output sink, and a reader of control values taken from the end
// of an input, so that the front of a seed stays the plain file it was cut
// from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The target's own folder, made on first use and removed at exit. TMPDIR
// points at it, so page files and the copies of pipes land there too.
const std::string &DiretorioPrivado();

// Writes `bytes` to the file `nome` of the private folder (created anew) and
// returns its path. Aborts when the file cannot be written: a full disk must
// not pass for a finding of the code under test.
std::string GravaArquivo(const char *nome, std::string_view bytes);

// An input of the targets that run a whole conversion: the spool, then the
// line "--formato--", then the format file. Without that line it is all spool
// and the format is empty.
struct SpoolEFormato {
    std::string_view spool;
    std::string_view formato;
};
SpoolEFormato SeparaSpoolEFormato(std::string_view entrada);

// A descriptor on /dev/null, opened once.
int Sumidouro();

// Control values read from the end of an input, one byte each; past the
// front they yield 0. Whatever they leave is the input proper.
class Controle {
  public:
    Controle(const uint8_t *dados, size_t tamanho)
        : dados_(reinterpret_cast<const char *>(dados)), fim_(tamanho) {}
    // A value 0 .. n-1 from the last unread byte.
    unsigned Byte(unsigned n) {
        if (fim_ == 0 || n == 0) return 0;
        return static_cast<unsigned char>(dados_[--fim_]) % n;
    }
    std::string_view Resto() const { return std::string_view(dados_, fim_); }

  private:
    const char *dados_;
    size_t fim_;
};
