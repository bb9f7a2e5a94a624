// One page side as the renderer draws it: what the document and the printer
// sequences placed on it, in points (1/72 in) from the side's top-left
// corner. A side is complete before it is drawn, so it can be drawn on any
// number of surfaces, and sides never share state.
#ifndef FOLIMAR_RENDER_LADO_H
#define FOLIMAR_RENDER_LADO_H

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

enum class Face { Mono, Sans };

struct Fonte {
    Face face = Face::Sans;
    double tamanho = 10;  // points
    bool negrito = false;
    bool italico = false;
};

// A text: baseline at y. `centrado` centres it on the side's width (x is not
// used); `segue` starts it where the previous text of the side ended, as a
// printer does with text that follows text, `desvio` points further on (a
// relative move after the text). The bytes are ISO-8859-1.
struct Texto {
    double x = 0, y = 0;
    Fonte fonte;
    std::string texto;
    bool centrado = false;
    bool segue = false;
    double desvio = 0;
};

struct Linha {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double espessura = 1;  // points
};

struct Retangulo {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int cinza = 0;     // percent of black in the fill, 0 no fill
    double borda = 0;  // outline width in points, 0 no outline
};

struct Imagem {
    double x = 0, y = 0, largura = 0, altura = 0;
    std::string arquivo;
};

// A linear symbol (<codbar>), or a matrix one (<codigo2d>) when `lado` is
// above 0.
struct CodBar {
    double x = 0, y = 0;  // top-left corner of the symbol
    double altura = 0;    // bar height in points
    double modulo = 0;    // narrow module in points; 0: the run's (--module)
    double lado = 0;      // a matrix symbol's side in points, its quiet zone included
    std::string tipo, conteudo;
};

// A stroked path of the plotter language: 'm' move, 'l' line, 'c' a cubic
// curve through two control points to its end point.
struct Segmento {
    char tipo;
    double x[3], y[3];
};
struct Caminho {
    double largura = 0;  // pen width in points
    std::vector<Segmento> segmentos;
};

using Elemento = std::variant<Texto, Linha, Retangulo, Imagem, CodBar, Caminho>;

// Text bytes kept for one side at most, over all its texts: a page of a
// report holds some kilobytes, and memory must not grow with a hostile one.
constexpr size_t kTextoPorLado = 1 << 18;

struct Lado {
    int documento = 0;               // 1-based, in the stream
    int pagina = 0;                  // 1-based, within its document
    long global = 0;                 // 1-based, in the stream
    double largura = 0, altura = 0;  // points
    bool duplex = false;
    // The bill the side belongs to (page/chave.h): its key, whether the
    // stream gave one in its document so far, and whether the key's
    // instruction stood on this side (a bill's first side).
    std::string chave;
    bool tem_chave = false;
    bool conta_nova = false;
    // Printer sequences first: in the stream they stand before the side's
    // XML, so they are drawn first.
    std::vector<Elemento> pcl;
    std::vector<Elemento> elementos;
};

#endif
