// The commands of the format language, one row each: its name, the object
// list a loaded line goes to, its drawing pass, how many tokens it takes,
// what each argument holds (and so what the command reads: a section, a
// variable, captures, a barcode kind) and where it draws. The format loader
// reads it to validate and store a line (and for its messages), the page
// interpreter to order and guard the drawing, and the check mode to look the
// arguments over and walk the pages as drawing reads them. This module owns
// the table and nothing else.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

enum class Comando {
    Texto,
    Linha,
    Retang,
    RetangA,
    Imagem,
    Input,
    Mostra,
    CodBar,
    CodBar2,
    QrCode,
    QrCode2,
    DataMatrix,
    DataMatrix2,
    Ignora,
    Captura,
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
    Tabela,
    // Directives of the loader: they act on the load itself (the page file,
    // the block that the following lines belong to), before the mark filter.
    Dados,
    Verso,
    Continuacao,
    Final,
};

// Where a loaded line goes.
enum class ListaDe : char {
    Nenhuma = 0,      // applied while loading (a document setting) and not kept
    Fixos = 'f',      // the side's fixed objects
    Variaveis = 'v',  // the side's variable objects, drawn with the page's data
};

// Where a command draws, which is what the check mode holds to the paper and
// counts as drawn.
enum class Desenho : char {
    Nada,      // nothing on the page
    Texto,     // a text at x y, x a capital C for centred
    Ponto,     // something at x y (a barcode, a signature)
    Segmento,  // from x1 y1 to x2 y2
    Caixa,     // at x y, of width and height
    Linhas,    // rows of text from x y, a pitch apart: x y pitch rows
    Quadrado,  // at x y, a square of the side that follows them
};

// The variables that no CAPTURA makes: the side of the bill being drawn and
// the bill's number of sides (a captured variable of the name comes first).
constexpr std::string_view kVarPagina = "PAGINA";
constexpr std::string_view kVarPaginas = "PAGINAS";

// Any number of tokens from `minimo` on.
constexpr int kSemLimite = 1 << 30;

struct DefComando {
    std::string_view nome;
    Comando comando;
    ListaDe lista;
    // Pass of the page interpreter: 0 rectangles, 1 images, 2 everything else
    // (in list order, the order the page's data is read in); -1 nothing
    // drawn (the settings act while loading; the rotations are not drawn).
    int passo;
    // Tokens the line must hold, the command included. A line stored through
    // the editing interface with fewer than `minimo` is not drawn.
    int minimo;
    int maximo;
    // What each argument after the command holds, one letter per token; the
    // last of C and M stands for every token from there on:
    //   X  x of a text: a decimal number of inches, or a capital C (centred)
    //   D  a decimal number of inches       I  a whole number
    //   S  a section number: the page's data read
    //   V  a variable name: its value read  C  capture specs, cut from the line read
    //   K  a barcode kind                   A  an image file
    //   T  any text                         P  a paper name
    //   O  an orientation
    //   M  MD5V pairs of format and variable
    std::string_view argumentos;
    Desenho desenho;
    // The token that holds what is drawn (a text, a section, a variable): with
    // it empty nothing is drawn. 0: drawn whatever it reads.
    int conteudo;
    // The barcode kind the command draws when no argument names one (K):
    // the matrix symbols, whose command is their kind. Empty for the rest.
    std::string_view codigo = {};
};

// Every command; a word that is none of them is measured against this list
// in order, for the command most likely meant.
std::span<const DefComando> Comandos();
// The command named `nome` exactly, or null.
const DefComando *AchaComando(std::string_view nome);
// The row of `comando`.
const DefComando &DefinicaoDe(Comando comando);
inline std::string_view NomeDe(Comando comando) {
    return DefinicaoDe(comando).nome;
}
// Whether a line of `tokens` tokens (the command included) is well formed.
inline bool ContagemValida(const DefComando &c, int tokens) {
    return tokens >= c.minimo && tokens <= c.maximo;
}
// The token (1: the first after the command) of the first argument of kind
// `tipo`, or 0 when the command has none.
inline int TokenDe(const DefComando &c, char tipo) {
    const size_t i = c.argumentos.find(tipo);
    return i == std::string_view::npos ? 0 : static_cast<int>(i) + 1;
}
// The kind of argument of token `token` (1: the first after the command), or
// 0 past those the command looks at.
inline char TipoDoToken(const DefComando &c, int token) {
    if (token >= 1 && static_cast<size_t>(token) <= c.argumentos.size())
        return c.argumentos[static_cast<size_t>(token) - 1];
    const char ultimo = c.argumentos.empty() ? 0 : c.argumentos.back();
    return ultimo == 'C' || ultimo == 'M' ? ultimo : 0;
}
