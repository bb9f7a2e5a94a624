// The XML page writer: the page buffer `pdf`, the page settings and the
// drawing operations. Each operation appends complete lines to `pdf`; the job
// loop flushes it onto the output stream after every page side.
//
// The module owns the page buffer and the page settings; the loader and the
// job loop change the settings only through the functions below, and the
// signature text (output/md5.h) reads them here.
#pragma once

#include <string>
#include <string_view>

#include "page/pagina.h"

// The page buffer `pdf` holds the XML lines of the page side being built, in
// order; it is empty between sides. This shows what it holds.
std::string_view ConteudoPdf();

struct AjustesPagina {
    Papel papel = kPapelInicial;  // kept across loads
    char orientacao = 'p';        // 'p' portrait (process start), 'l' landscape; kept across loads
    bool duplex = false;          // cleared by every format load, set by DUPLEX
    // Margins of the printer sequences (rounded rectangle, signature text) in
    // dots: horizontal from the document's start, vertical per side.
    int margemx = 0;
    int margemy = 0;
    // The font the last signature text of the current group of objects
    // selected; empty: nothing is known of the printer's font.
    std::string fonte;
};
const AjustesPagina &Ajustes();

// What the format loader sets: CARTA or A4, RETRATO or PAISAGEM (any other
// name changes nothing), and whether the document is printed on both sides.
void AjustaPapel(std::string_view nome);
void AjustaOrientacao(std::string_view nome);
void AjustaDuplex(bool duplex);
// What the job loop sets: the vertical margin of the side about to be drawn,
// and the start of a group of objects (one object list), for which the
// printer's font is not known yet.
void DefineMargemVertical(int pontos);
void NovoGrupoDeObjetos();
// The signature text's record of the font it selected.
void LembraFonte(std::string_view fonte);

void InicializaImp();
// `texto` is rewritten in place by the accent step.
void DesenhaTexto(float x, float y, std::string_view fonte, std::string_view atrib,
                  std::string &texto);
void DesenhaLinha(float x1, float y1, float x2, float y2, int espessura);
void DesenhaRetang(float x, float y, float largura, float altura, int cinza, int borda);
void DesenhaRetangA(float x, float y, float largura, float altura, std::string_view cantos,
                    int espessura);
void DesenhaImagem(float x, float y, float largura, float altura, std::string_view arquivo);
// `conteudo` is cut at its first blank in place. A `modulo` above 0 (inches)
// is the symbol's own narrow module, written as <modulo>; 0 leaves it to the
// renderer's --module.
void DesenhaCodBar(float x, float y, int altura, std::string_view tipo, std::string &conteudo,
                   float modulo = 0);
// A matrix symbol (QRCODE, DATAMATRIX) of side `lado` inches, quiet zone
// included, with `conteudo` trimmed of the blanks at its ends in place.
void DesenhaCodigo2D(float x, float y, float lado, std::string_view tipo, std::string &conteudo);
// Puts the bill's key (page/chave.h) before the lines of the side being
// built, after the document's header on its first side.
void MarcaChave(std::string_view chave);
// Writes `pdf` to the output stream and empties it.
void ImprimePdf();

// Inches to printer dots less a margin: polegadas * 300 - margem in double,
// truncated toward zero (0.7 inch less 72 gives 137; 0.2 less 72 gives -11).
// Values beyond the int range are clamped, NaN gives 0.
int EmPontos(float polegadas, int margem);

// Back to the process-start settings and an empty page buffer (tests,
// in-process runs).
void ReiniciaImp();
