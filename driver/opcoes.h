// The command line's options: what comes before the file names and starts
// with "--". The rest of the command line (the forms and their files) is
// the job loop's; this module only takes the options off its front.
#pragma once

#include <string>
#include <vector>

// What the command line asks for.
enum class Acao {
    Converte,  // the usual run: spool and format files
    Verifica,  // --check: the format (and a spool) looked over, nothing written
    Ajuda,     // --help
    Versao,    // --version
    Erro,      // an option the program does not know, or one out of place
};

struct Opcoes {
    Acao acao = Acao::Converte;
    bool utf8 = false;     // --utf8: spool and format read as UTF-8
    bool quieto = false;   // --quiet: no trace lines
    bool estrito = false;  // --strict: what the check finds on the pages, warned; status 1
    // --chave VAR: the captured variable naming each page's bill, written
    // into the stream at the start of the page (page/chave.h); empty: none.
    std::string chave;
    // argv[0] followed by the arguments after the options, in order: the
    // command line of the form the run takes.
    std::vector<char *> argumentos;
    std::string erro;  // Acao::Erro: the one-line message, with its line end
};

// Takes the options off the front of `argv`. Options end at the first
// argument that does not start with "--" (a lone "-" is standard input, a
// file name), or after a lone "--". An argument after the files that starts
// with "--" is an option out of place, unless a "--" came first, rather than
// a file name taken without a word.
Opcoes LeOpcoes(int argc, char **argv);

// The banner: program name, version and date.
const char *Versao();
// The text of --help: every form of the command line and every option.
std::string TextoAjuda();
// The short usage of a command line that is not one of the forms.
std::string TextoUso();
// Usage of --check with the wrong number of files.
std::string TextoUsoVerifica();
