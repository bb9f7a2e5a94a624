// The XML page writer: the page buffer, the page settings and the drawing
// operations. Each operation appends complete lines to the page buffer; the
// job loop flushes it onto the output stream after every page side.
//
// An `Escritor` holds the page buffer and the page settings of one run and
// the stream it flushes into; the run's driver owns it and hands it to the
// page interpreter. The loader and the job loop change the settings only
// through the functions below, and the signature text (output/md5.h) reads
// them and keeps its font memory there.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/buffer.h"
#include "output/saida.h"
#include "page/pagina.h"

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

struct Escritor {
    // Starts with the process-start settings and an empty page buffer.
    explicit Escritor(Saida &s) : saida(s) {}
    Escritor(const Escritor &) = delete;
    Escritor &operator=(const Escritor &) = delete;

    Saida &saida;  // where the page buffer goes, and the printer sequences straight away
    AjustesPagina ajustes;
    // The page buffer: the bytes of the side being built, in order; empty
    // between sides. Every line is written straight into room made for it
    // beforehand, and the buffer keeps its room from side to side.
    Buffer pdf;
    // Where the side's own lines start in `pdf`: after the document's header
    // on a document's first side, else at 0.
    size_t inicio_do_lado = 0;
    // Scratch, reused so that drawing allocates nothing: the accent step's
    // and md5v's joined fields. Nothing is kept in them from call to call.
    Buffer acentos;
    std::string assinatura;
};

// What the page buffer holds.
std::string_view ConteudoPdf(const Escritor &esc);

// What the format loader sets: CARTA or A4, RETRATO or PAISAGEM (any other
// name changes nothing), and whether the document is printed on both sides.
void AjustaPapel(AjustesPagina &a, std::string_view nome);
void AjustaOrientacao(AjustesPagina &a, std::string_view nome);
void AjustaDuplex(AjustesPagina &a, bool duplex);
// What the job loop sets: the vertical margin of the side about to be drawn,
// and the start of a group of objects (one object list), for which the
// printer's font is not known yet.
void DefineMargemVertical(AjustesPagina &a, int pontos);
void NovoGrupoDeObjetos(AjustesPagina &a);
// The signature text's record of the font it selected.
void LembraFonte(AjustesPagina &a, std::string_view fonte);

void InicializaImp(Escritor &esc);
// `texto` is rewritten in place by the accent step.
void DesenhaTexto(Escritor &esc, float x, float y, std::string_view fonte, std::string_view atrib,
                  std::string &texto);
void DesenhaLinha(Escritor &esc, float x1, float y1, float x2, float y2, int espessura);
void DesenhaRetang(Escritor &esc, float x, float y, float largura, float altura, int cinza,
                   int borda);
void DesenhaRetangA(Escritor &esc, float x, float y, float largura, float altura,
                    std::string_view cantos, int espessura);
void DesenhaImagem(Escritor &esc, float x, float y, float largura, float altura,
                   std::string_view arquivo);
// `conteudo` is cut at its first blank in place. A `modulo` above 0 (inches)
// is the symbol's own narrow module, written as <modulo>; 0 leaves it to the
// renderer's --module.
void DesenhaCodBar(Escritor &esc, float x, float y, int altura, std::string_view tipo,
                   std::string &conteudo, float modulo = 0);
// A matrix symbol (QRCODE, DATAMATRIX) of side `lado` inches, quiet zone
// included, with `conteudo` trimmed of the blanks at its ends in place.
void DesenhaCodigo2D(Escritor &esc, float x, float y, float lado, std::string_view tipo,
                     std::string &conteudo);
// Puts the bill's key (page/chave.h) before the lines of the side being
// built, after the document's header on its first side.
void MarcaChave(Escritor &esc, std::string_view chave);
// Writes the page buffer to the output stream and empties it.
void ImprimePdf(Escritor &esc);

// Inches to printer dots less a margin: polegadas * 300 - margem in double,
// truncated toward zero (0.7 inch less 72 gives 137; 0.2 less 72 gives -11).
// Values beyond the int range are clamped, NaN gives 0.
int EmPontos(float polegadas, int margem);
