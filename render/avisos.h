// Warnings of the renderer, written through the diagnostics interface and
// counted by kind so that a fault repeated on every page of a long run shows a few
// lines and a count, not a line per page.
#ifndef FOLIMAR_RENDER_AVISOS_H
#define FOLIMAR_RENDER_AVISOS_H

#include <string>
#include <string_view>

// One line for the user through the diagnostics interface; the line feed
// is added.
void Diz(std::string_view texto);

// A warning of kind `tipo`: counted, and written as "Aviso: <texto>" for the
// first few of its kind; a note says when further ones are only counted.
void Aviso(std::string_view tipo, std::string_view texto);

// A warning that is only counted; every kind is written once, with its count,
// by EscreveAvisosContados.
void AvisoContado(std::string_view descricao);
void EscreveAvisosContados();

long TotalAvisos();

// Warnings are counted but not written (the --quiet option).
void SilenciaAvisos(bool silencio);

// Back to no warnings at all (tests, fuzz targets).
void ReiniciaAvisos();

#endif
