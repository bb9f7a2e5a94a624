#include "interp/comandos.h"

#include <cstddef>
#include <iterator>

namespace {

using enum ListaDe;

// A constant table; its names are string views, addresses the loader fixes
// at start, so the object file holds it as relocated read-only data, which
// nm shows as data ("d") though nothing writes it.
constexpr DefComando kComandos[] = {
    // name, command, list, pass, tokens from, to, arguments, where it draws, what it draws
    {"TEXTO", Comando::Texto, Fixos, 2, 6, 6, "XDTTT", Desenho::Texto, 5},
    // The thickness may be left out.
    {"LINHA", Comando::Linha, Fixos, 2, 5, 6, "DDDDI", Desenho::Segmento, 0},
    {"RETANG", Comando::Retang, Fixos, 0, 7, 7, "DDDDII", Desenho::Caixa, 0},
    {"RETANGA", Comando::RetangA, Fixos, 0, 7, 7, "DDDDTI", Desenho::Caixa, 0},
    // The image number may be left out.
    {"IMAGEM", Comando::Imagem, Fixos, 1, 6, 7, "DDDDAI", Desenho::Caixa, 0},
    {"INPUT", Comando::Input, Variaveis, 2, 6, 6, "XDTTS", Desenho::Texto, 5},
    {"MOSTRA", Comando::Mostra, Variaveis, 2, 6, 6, "XDTTV", Desenho::Texto, 5},
    // The narrow module, in inches, may follow: the run's --module otherwise.
    {"CODBAR", Comando::CodBar, Variaveis, 2, 6, 7, "DDIKSD", Desenho::Ponto, 5},
    {"CODBAR2", Comando::CodBar2, Variaveis, 2, 6, 7, "DDIKVD", Desenho::Ponto, 5},
    // x y side section (or variable): the whole line, blanks inside kept.
    {"QRCODE", Comando::QrCode, Variaveis, 2, 5, 5, "DDDS", Desenho::Quadrado, 4, "QRCODE"},
    {"QRCODE2", Comando::QrCode2, Variaveis, 2, 5, 5, "DDDV", Desenho::Quadrado, 4, "QRCODE"},
    {"DATAMATRIX", Comando::DataMatrix, Variaveis, 2, 5, 5, "DDDS", Desenho::Quadrado, 4,
     "DATAMATRIX"},
    {"DATAMATRIX2", Comando::DataMatrix2, Variaveis, 2, 5, 5, "DDDV", Desenho::Quadrado, 4,
     "DATAMATRIX"},
    {"IGNORA", Comando::Ignora, Variaveis, 2, 2, 2, "S", Desenho::Nada, 0},
    // Any number of capture tokens, but the section is needed.
    {"CAPTURA", Comando::Captura, Variaveis, 2, 2, kSemLimite, "SC", Desenho::Nada, 0},
    {"DUPLEX", Comando::Duplex, Fixos, -1, 1, 1, "", Desenho::Nada, 0},
    {"PAPEL", Comando::Papel, Nenhuma, -1, 2, 2, "P", Desenho::Nada, 0},
    {"ORIENTACAO", Comando::Orientacao, Nenhuma, -1, 2, 2, "O", Desenho::Nada, 0},
    {"ALIMENTACAO", Comando::Alimentacao, Nenhuma, -1, 2, 2, "I", Desenho::Nada, 0},
    {"ROTACAO", Comando::Rotacao, Fixos, -1, 2, 2, "I", Desenho::Nada, 0},
    {"ROTACAO2", Comando::Rotacao2, Variaveis, -1, 2, 2, "I", Desenho::Nada, 0},
    {"SALTA_PAGINA", Comando::SaltaPagina, Variaveis, -1, 1, 1, "", Desenho::Nada, 0},
    {"ORIGEM", Comando::Origem, Nenhuma, -1, 3, 3, "II", Desenho::Nada, 0},
    // x y font attributes section; MD5V: x y font attributes and six pairs of
    // format and variable. Tokens beyond those are not looked at. The
    // signature is drawn whatever it signs.
    {"MD5", Comando::Md5, Variaveis, 2, 6, kSemLimite, "DDTTS", Desenho::Ponto, 0},
    {"MD5V", Comando::Md5V, Variaveis, 2, 17, kSemLimite, "DDTTM", Desenho::Ponto, 0},
    {"MARCA", Comando::Marca, Fixos, -1, 2, kSemLimite, "I", Desenho::Nada, 0},
    // x y pitch rows font attributes section: a row per line of the section,
    // drawn as INPUT draws its line.
    {"TABELA", Comando::Tabela, Variaveis, 2, 8, 8, "XDDITTS", Desenho::Linhas, 7},
    {"DADOS", Comando::Dados, Nenhuma, -1, 2, kSemLimite, "T", Desenho::Nada, 0},
    {"VERSO", Comando::Verso, Nenhuma, -1, 1, kSemLimite, "T", Desenho::Nada, 0},
    // The objects of a bill's continuation sides (CONTINUACAO VERSO: with the
    // back side's objects behind each), and of its last side.
    {"CONTINUACAO", Comando::Continuacao, Nenhuma, -1, 1, kSemLimite, "T", Desenho::Nada, 0},
    {"FINAL", Comando::Final, Nenhuma, -1, 1, kSemLimite, "T", Desenho::Nada, 0},
};

// Every command has its row, at the place of its value.
constexpr bool EmOrdem() {
    for (size_t i = 0; i < std::size(kComandos); ++i)
        if (static_cast<size_t>(kComandos[i].comando) != i) return false;
    return std::size(kComandos) == static_cast<size_t>(Comando::Final) + 1;
}
static_assert(EmOrdem(), "one row per command, in the order of Comando, Final last");

}  // namespace

std::span<const DefComando> Comandos() {
    return kComandos;
}

const DefComando *AchaComando(std::string_view nome) {
    for (const DefComando &c : kComandos)
        if (c.nome == nome) return &c;
    return nullptr;
}

const DefComando &DefinicaoDe(Comando comando) {
    return kComandos[static_cast<size_t>(comando)];
}
