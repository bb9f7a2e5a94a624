// The XML page writer: the page buffer `pdf`, the page settings and the
// drawing operations. Each operation appends complete lines to `pdf`; the job
// loop flushes it onto the output stream after every page side.
#pragma once

#include <string>
#include <string_view>

// The page buffer `pdf` holds the XML lines of the page side being built, in
// order; it is empty between sides. This shows what it holds.
std::string_view ConteudoPdf();

extern char papel;       // 'c' letter (process start), '4' A4
extern char orientacao;  // 'p' portrait (process start), 'l' landscape
extern int duplex;       // cleared by every format load, set by DUPLEX
extern int margemx;      // horizontal margin of the signature text, in dots

void InicializaImp();
// `texto` is rewritten in place by the accent step.
void DesenhaTexto(float x, float y, std::string_view fonte, std::string_view atrib,
                  std::string &texto);
void DesenhaLinha(float x1, float y1, float x2, float y2, int espessura);
void DesenhaRetang(float x, float y, float largura, float altura, int cinza, int borda);
void DesenhaRetangA(float x, float y, float largura, float altura, std::string_view cantos,
                    int espessura);
void DesenhaImagem(float x, float y, float largura, float altura, std::string_view arquivo,
                   int numero);
// `conteudo` is cut at its first blank in place.
void DesenhaCodBar(float x, float y, int altura, std::string_view tipo, std::string &conteudo);
void TamanhoPapel(std::string_view nome);
void Orientacao(std::string_view nome);
void Alimentacao(int bandeja);
void Origem(int x, int y);
void Rotacao(int graus);
void Rotacao2(int graus);
// Writes `pdf` to the output stream and empties it.
void ImprimePdf();

// Appends `valor` as "%.2f" writes it. Every number of the XML passes here.
void FormataReal(double valor, std::string &destino);
// Inches to printer dots less a margin: polegadas * 300 - margem in double,
// truncated toward zero (0.7 inch less 72 gives 137; 0.2 less 72 gives -11).
// Values beyond the int range are clamped, NaN gives 0.
int EmPontos(float polegadas, int margem);

// Back to the process-start settings and an empty page buffer, `g_fonte` empty
// and `margemy` 0 (tests, in-process runs).
void ReiniciaImp();
