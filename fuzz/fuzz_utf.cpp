// Character-set conversions on any text: each output must fit the capacity
// that the header promises, 8-bit text must survive the way to UTF-8 and
// back, and utf2iso read in two pieces gives what it gives in one.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <folimar/utf.h>

namespace {

// A buffer of exactly `n` bytes, so that the address sanitizer sees the first
// byte written past the promised capacity.
std::unique_ptr<char[]> Buffer(size_t n) {
    return std::make_unique<char[]>(n);
}

void Confere(bool condicao) {
    if (!condicao) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    // The functions take zero-terminated texts: the input up to its first NUL.
    std::string texto(reinterpret_cast<const char *>(dados), tamanho);
    texto.resize(std::strlen(texto.c_str()));
    const size_t n = texto.size();

    auto utf = Buffer(5 * n + 1);
    char *fim_utf = asc2utf(texto.c_str(), utf.get());
    Confere(*fim_utf == '\0' && fim_utf >= utf.get() && fim_utf < utf.get() + 5 * n + 1);

    auto iso = Buffer(5 * n + 1);
    char *fim_iso = asc2iso(texto.c_str(), iso.get());
    Confere(*fim_iso == '\0' && fim_iso < iso.get() + 5 * n + 1);

    // Back from UTF-8, references decoded: the text again, and a line feed.
    const size_t m = static_cast<size_t>(fim_utf - utf.get());
    auto volta = Buffer(m + 2);
    char *fim_volta = utf2asc(utf.get(), volta.get(), 1);
    Confere(fim_volta == volta.get() + n + 1);
    Confere(std::memcmp(volta.get(), texto.data(), n) == 0 && volta[n] == '\n');

    // Any bytes as UTF-8, with and without references, and as doubly escaped XML.
    for (char refs : {0, 1}) {
        std::string src = texto;
        auto dst = Buffer(n + 2);
        char *fim = utf2asc(src.data(), dst.get(), refs);
        Confere(*fim == '\0' && fim < dst.get() + n + 2);
    }
    std::string src = texto;
    auto xml = Buffer(n + 1);
    char *fim_xml = xml2asc(src.data(), xml.get());
    Confere(*fim_xml == '\0' && fim_xml < xml.get() + n + 1);

    // utf2iso over the whole input, NUL bytes included, into exactly as many
    // bytes; then in two pieces cut anywhere, the first call's leftover
    // handed to the second: the same text and the same counts.
    const std::string todo(reinterpret_cast<const char *>(dados), tamanho);
    auto inteiro = Buffer(tamanho + 1);
    size_t escritos = 0;
    utf2iso_conta conta{};
    Confere(utf2iso(todo.data(), tamanho, 1, inteiro.get(), &escritos, &conta) == tamanho);
    Confere(escritos <= tamanho && conta.trocados <= conta.sequencias);
    const size_t corte = tamanho == 0 ? 0 : dados[0] % (tamanho + 1);
    auto partes = Buffer(tamanho + 1);
    utf2iso_conta conta2{};
    size_t e1 = 0, e2 = 0;
    const size_t usado = utf2iso(todo.data(), corte, 0, partes.get(), &e1, &conta2);
    Confere(usado <= corte && corte - usado < 4);
    const std::string resto = todo.substr(usado);
    Confere(utf2iso(resto.data(), resto.size(), 1, partes.get() + e1, &e2, &conta2) ==
            resto.size());
    Confere(e1 + e2 == escritos && std::memcmp(partes.get(), inteiro.get(), escritos) == 0);
    Confere(conta2.sequencias == conta.sequencias && conta2.trocados == conta.trocados &&
            conta2.invalidos == conta.invalidos);
    return 0;
}
