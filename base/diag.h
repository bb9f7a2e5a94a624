// The diagnostics interface: trace lines (progress of a run, nearly one per
// object drawn), log lines, and the messages a user reads. Every module
// writes them through these functions; where they go is the business of the
// program, which installs its destination once at start (DefineDestinoDiag).
// A module that writes diagnostics therefore depends on this interface only,
// never on the program that runs it.
//
// Until a program installs one, trace and log lines go nowhere and messages
// go to standard error: a unit test, a fuzz target or another program that
// installs nothing gets no trace and no log.
#pragma once

#include <string_view>

// Where diagnostics go. Each function receives one complete line, line feed
// included; a null function means that kind of line is not written (and not
// even formatted).
struct DestinoDiag {
    void (*trace)(std::string_view linha) = nullptr;
    void (*log)(std::string_view linha) = nullptr;
    void (*mensagem)(std::string_view linha) = nullptr;  // null: standard error
};

// Installs `destino` and returns the one it replaces (tests put it back).
DestinoDiag DefineDestinoDiag(const DestinoDiag &destino);

// A trace line, printf style.
void Trace(const char *formato, ...) __attribute__((format(printf, 1, 2)));
// The trace line "nome [valor]\n", as Trace("nome [%s]\n", valor) writes it
// but without a format to interpret, and whatever bytes `valor` holds: the
// drawing operations write one for nearly every object.
void TraceValor(std::string_view nome, std::string_view valor);
// A log line, printf style.
void LogDbg(const char *formato, ...) __attribute__((format(printf, 1, 2)));
// A message for the user: one line, ending in a line feed.
void Mensagem(std::string_view linha);
