// The commands of the format language, in one table: for each its name, the
// object list a loaded line goes to, its drawing pass and how many tokens it
// takes. The format loader reads it to validate and store a line (and for its
// messages), the page interpreter to order and guard the drawing, and any
// other reader of format files (a checker) to know the language. This module
// owns the table and nothing else.
#pragma once

#include <span>
#include <string_view>

enum class Comando {
    Texto,
    Linha,
    Retang,
    RetangA,
    Imagem,
    Input,
    CodBar,
    CodBar2,
    Ignora,
    Captura,
    Mostra,
    Duplex,
    Papel,
    Orientacao,
    Alimentacao,
    Rotacao,
    Rotacao2,
    SaltaPagina,
    Origem,
    Md5,
    Md5V,
    Marca,
    // Directives of the loader: they act on the load itself (the page file,
    // the side that the following lines belong to), before the mark filter.
    Dados,
    Verso,
};

// Where a loaded line goes.
enum class ListaDe : char {
    Nenhuma = 0,      // applied while loading (a document setting) and not kept
    Fixos = 'f',      // the side's fixed objects
    Variaveis = 'v',  // the side's variable objects, drawn with the page's data
};

// Any number of tokens from `minimo` on.
constexpr int kSemLimite = 1 << 30;

struct DefComando {
    std::string_view nome;
    Comando comando;
    ListaDe lista;
    // Pass of the page interpreter: 0 rectangles and settings, 1 images, 2
    // everything else (in list order, the order the page's data is read in);
    // -1 nothing drawn.
    int passo;
    // Tokens the line must hold, the command included. A line stored through
    // the editing interface with fewer than `minimo` is not drawn.
    int minimo;
    int maximo;
};

// Every command, in the order the loader used to test them.
std::span<const DefComando> Comandos();
// The command named `nome` exactly, or null.
const DefComando *AchaComando(std::string_view nome);
// Whether a line of `tokens` tokens (the command included) is well formed.
inline bool ContagemValida(const DefComando &c, int tokens) {
    return tokens >= c.minimo && tokens <= c.maximo;
}
