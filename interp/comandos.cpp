#include "interp/comandos.h"

namespace {

using enum ListaDe;

constexpr DefComando kComandos[] = {
    // name, command, list, pass, tokens from, to
    {"TEXTO", Comando::Texto, Fixos, 2, 6, 6},
    {"LINHA", Comando::Linha, Fixos, 2, 5, 6},  // the thickness may be left out
    {"RETANG", Comando::Retang, Fixos, 0, 7, 7},
    {"RETANGA", Comando::RetangA, Fixos, 0, 7, 7},
    {"IMAGEM", Comando::Imagem, Fixos, 1, 6, 7},  // the image number may be left out
    {"INPUT", Comando::Input, Variaveis, 2, 6, 6},
    {"CODBAR", Comando::CodBar, Variaveis, 2, 6, 6},
    {"CODBAR2", Comando::CodBar2, Variaveis, 2, 6, 6},
    {"IGNORA", Comando::Ignora, Variaveis, 2, 2, 2},
    // Any number of capture tokens, but the section is needed.
    {"CAPTURA", Comando::Captura, Variaveis, 2, 2, kSemLimite},
    {"MOSTRA", Comando::Mostra, Variaveis, 2, 6, 6},
    {"DUPLEX", Comando::Duplex, Fixos, -1, 1, 1},
    {"PAPEL", Comando::Papel, Nenhuma, 0, 2, 2},
    {"ORIENTACAO", Comando::Orientacao, Nenhuma, 0, 2, 2},
    {"ALIMENTACAO", Comando::Alimentacao, Nenhuma, 0, 2, 2},
    {"ROTACAO", Comando::Rotacao, Fixos, 2, 2, 2},
    {"ROTACAO2", Comando::Rotacao2, Variaveis, 2, 2, 2},
    {"SALTA_PAGINA", Comando::SaltaPagina, Variaveis, -1, 1, 1},
    {"ORIGEM", Comando::Origem, Nenhuma, 0, 3, 3},
    // x y font attributes section; MD5V: x y font attributes and six pairs of
    // format and variable. Tokens beyond those are not looked at.
    {"MD5", Comando::Md5, Variaveis, 2, 6, kSemLimite},
    {"MD5V", Comando::Md5V, Variaveis, 2, 17, kSemLimite},
    {"MARCA", Comando::Marca, Fixos, -1, 2, kSemLimite},
    {"DADOS", Comando::Dados, Nenhuma, -1, 2, kSemLimite},
    {"VERSO", Comando::Verso, Nenhuma, -1, 1, kSemLimite},
};

}  // namespace

std::span<const DefComando> Comandos() {
    return kComandos;
}

const DefComando *AchaComando(std::string_view nome) {
    for (const DefComando &c : kComandos)
        if (c.nome == nome) return &c;
    return nullptr;
}
