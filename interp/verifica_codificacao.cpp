// The check mode's scan of a file's character set: UTF-8 read as ISO-8859-1,
// or bytes that are no UTF-8 read with --utf8, with the place of the first.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <folimar/utf.h>

#include "interp/verificacao.h"

namespace {

// The columns `texto` takes: its bytes, or read as UTF-8 its characters (a
// byte that continues a sequence adds none).
int Colunas(const Codificacao &c, std::string_view texto) {
    if (!c.caracteres) return static_cast<int>(texto.size());
    return static_cast<int>(std::count_if(texto.begin(), texto.end(), [](char b) {
        return (static_cast<unsigned char>(b) & 0xC0) != 0x80;
    }));
}

}  // namespace

void VarreCodificacao(Codificacao &c, std::string_view pedaco, bool fim) {
    std::string texto = c.resto;
    texto.append(pedaco);
    c.resto.clear();
    std::string_view v = texto;
    if (c.inicio) {
        if (v.size() < 3 && !fim) {
            c.resto = texto;  // too short yet to tell a byte order mark
            return;
        }
        c.inicio = false;
        if (v.starts_with("\xEF\xBB\xBF")) v.remove_prefix(3);
    }
    const utf2iso_conta antes = c.conta;
    std::string saida(v.size(), '\0');
    size_t escritos = 0;
    const size_t usado = utf2win(v.data(), v.size(), fim, saida.data(), &escritos, &c.conta);
    c.resto.assign(v.substr(usado));
    v = v.substr(0, usado);
    // The places of the first sequence, of the first character above U+00FF
    // and of the first byte that is no UTF-8 are looked for character by
    // character only in the piece that holds them.
    const bool procura = (c.linha_seq == 0 && c.conta.sequencias > antes.sequencias) ||
                         (c.linha_troca == 0 && c.conta.trocados > antes.trocados) ||
                         (c.linha_inv == 0 && c.conta.invalidos > antes.invalidos);
    for (size_t i = 0; i < v.size();) {
        if (!procura) {
            const void *nl = std::memchr(v.data() + i, '\n', v.size() - i);
            if (nl == nullptr) {
                c.coluna += Colunas(c, v.substr(i));
                break;
            }
            i = static_cast<size_t>(static_cast<const char *>(nl) - v.data()) + 1;
            ++c.linha;
            c.coluna = 1;
            continue;
        }
        const unsigned char b = static_cast<unsigned char>(v[i]);
        size_t passo = 1;
        if (b >= 0x80 && (c.linha_seq == 0 || c.linha_troca == 0 || c.linha_inv == 0)) {
            // The bytes its first byte asks for, decoded alone: a valid
            // sequence is taken whole, so that none of its bytes is
            // mistaken for a stray one.
            const size_t pede = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            const size_t n = std::min(pede, v.size() - i);
            utf2iso_conta uma{};
            char out[4];
            size_t e = 0;
            utf2win(v.data() + i, n, 1, out, &e, &uma);
            if (uma.sequencias > 0) {
                passo = n;
                if (c.linha_seq == 0) c.linha_seq = c.linha, c.coluna_seq = c.coluna;
                if (uma.trocados > 0 && c.linha_troca == 0)
                    c.linha_troca = c.linha, c.coluna_troca = c.coluna;
            } else if (c.linha_inv == 0) {
                c.linha_inv = c.linha, c.coluna_inv = c.coluna;
            }
        }
        if (b == '\n') {
            ++c.linha;
            c.coluna = 1;
        } else {
            c.coluna += c.caracteres ? 1 : static_cast<int>(passo);
        }
        i += passo;
    }
}

void ConcluiCodificacao(const Codificacao &c, const std::string &arquivo, bool utf8,
                        std::vector<Achado> &achados, bool com_lugar) {
    const utf2iso_conta &conta = c.conta;
    if (!utf8 && conta.sequencias > 0 && conta.sequencias >= conta.invalidos) {
        achados.push_back(
            {arquivo, com_lugar ? c.linha_seq : 0, com_lugar ? c.coluna_seq : 0, false,
             "texto em UTF-8 lido como ISO-8859-1 (" + std::to_string(conta.sequencias) +
                 (conta.sequencias == 1 ? " caractere" : " caracteres") +
                 " de mais de um byte): cada letra acentuada sai como dois "
                 "caracteres errados; use --utf8"});
    } else if (utf8 && conta.invalidos > 0) {
        achados.push_back(
            {arquivo, com_lugar ? c.linha_inv : 0, com_lugar ? c.coluna_inv : 0, false,
             std::to_string(conta.invalidos) +
                 (conta.invalidos == 1 ? " byte que nao forma" : " bytes que nao formam") +
                 " UTF-8 com --utf8: o arquivo parece ISO-8859-1; tire o --utf8"});
    }
    if (utf8 && conta.trocados > 0)
        achados.push_back(
            {arquivo, com_lugar ? c.linha_troca : 0, com_lugar ? c.coluna_troca : 0, false,
             std::to_string(conta.trocados) +
                 (conta.trocados == 1 ? " caractere sem equivalente"
                                      : " caracteres sem equivalente") +
                 " em ISO-8859-1 com --utf8: " + (conta.trocados == 1 ? "sai" : "saem") +
                 " como ?"});
}

void VerificaCodificacao(const std::string &arquivo, std::string_view bytes, bool utf8,
                         std::vector<Achado> &achados, bool com_lugar) {
    Codificacao c;
    c.caracteres = utf8;
    VarreCodificacao(c, bytes, true);
    ConcluiCodificacao(c, arquivo, utf8, achados, com_lugar);
}
