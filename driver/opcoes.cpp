/*
 * Takes the options off the front of the command line and builds the help and usage texts. One
 * table serves both sides: the parser accepts only the names in it, and the help prints its rows.
 * Parsing moves one index through two loops: the first sets fields until an argument is no option,
 * the second keeps the rest as files and refuses a late option. Nothing is printed here; an error
 * comes back as an action with its message, so the action has to be looked at before the other
 * fields.
 */
#include "driver/opcoes.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#ifndef FOLIMAR_VERSAO
#define FOLIMAR_VERSAO "2.2.3"
#endif

namespace {

struct Opcao {
    const char *nome;
    const char *descricao;  // one line of --help
};

// Every option, in the order --help lists them.
constexpr Opcao kOpcoes[] = {
    {"--check", "verifica o formato (e, com <dados>, o spool) sem escrever documento"},
    {"--utf8", "le o spool e o formato como UTF-8 e os converte para ISO-8859-1"},
    {"--quiet", "sem as linhas de rastreamento; as mensagens continuam"},
    {"--strict", "avisa o que --check acha nas paginas (job e pagina) e termina com 1"},
    {"--chave", "<var>: a variavel que identifica a conta de cada pagina, no documento"},
    {"--help", "mostra esta ajuda e termina"},
    {"--version", "mostra a versao e termina"},
    {"--", "fim das opcoes: o que segue sao arquivos, mesmo comecando por -"},
};

struct Forma {
    const char *argumentos;
    const char *descricao;
};

// Every form of the command line, after the options.
constexpr Forma kFormas[] = {
    {"<dados> <fmt>", "os documentos vao para a saida padrao"},
    {"<dados> <fmt> 1", "o mesmo, sem a primeira linha de cada job"},
    {"<dados> <fmt> <saida>", "os documentos vao para o arquivo <saida>"},
    {"<dados> <fmt> <x> <y>", "o terceiro e o quarto argumentos sao ignorados"},
    {"<dados> <fmt1> <fmt2> <fmt3> <fmt4>",
     "um formato por job, pela maior linha (82) e por \"PAG. \" na primeira"},
    {"<dados> <fmt> <a> <b> <c> <d> ...", "seis ou mais: o formato e <fmt>, o resto e ignorado"},
    {"--check <fmt> [<dados>]", "verifica, sem converter (estado 0 limpo, 1 avisos, 255 erro)"},
    {"--check <fmt1>..<fmt4> <dados>",
     "verifica cada job com o formato que a conversao escolhe para ele"},
};

bool EhOpcao(std::string_view a) {
    return a.starts_with("--");
}

// A name must match whole, so "--utf" and "--check=fmt" are unknown. A row added to the table
// without a branch in LeOpcoes would be accepted and do nothing.
bool Conhecida(std::string_view a) {
    for (const Opcao &o : kOpcoes)
        if (a == o.nome) return true;
    return false;
}

void Linha(std::string &s, std::string_view esquerda, std::string_view direita, size_t largura) {
    s += "  ";
    s += esquerda;
    // The subtraction is unsigned and would wrap round for a left text wider than the column,
    // hence the test. "--version" in a column of 12 gets 3 spaces; a text that fills its column
    // still gets one.
    s.append(esquerda.size() < largura ? largura - esquerda.size() : 1, ' ');
    s += direita;
    s += '\n';
}

}  // namespace

const char *Versao() {
    return "folimar v" FOLIMAR_VERSAO " 06/10/09";
}

Opcoes LeOpcoes(int argc, char **argv) {
    Opcoes o;
    o.argumentos.push_back(argv[0]);
    int i = 1;
    bool fim_das_opcoes = false;
    for (; i < argc && EhOpcao(argv[i]); ++i) {
        std::string_view a = argv[i];
        if (a == "--") {
            fim_das_opcoes = true;
            // The break skips the loop's own increment, so the marker is stepped over here;
            // otherwise the second loop would keep "--" as the first file name.
            ++i;
            break;
        }
        if (!Conhecida(a)) {
            o.acao = Acao::Erro;
            o.erro = "Opcao desconhecida [" + std::string(a) + "]; veja folimar --help\n";
            return o;
        }
        // Returns at once, so nothing after it is looked at: "--help --xyz" shows the help, while
        // "--xyz --help" is an error.
        if (a == "--help") {
            o.acao = Acao::Ajuda;
            return o;
        }
        if (a == "--version") {
            o.acao = Acao::Versao;
            return o;
        }
        if (a == "--check") o.acao = Acao::Verifica;
        if (a == "--utf8") o.utf8 = true;
        if (a == "--quiet") o.quieto = true;
        if (a == "--strict") o.estrito = true;
        if (a == "--chave") {
            // The variable's name as LeVar takes it: 1 to 20 characters.
            if (i + 1 >= argc || std::strlen(argv[i + 1]) == 0 || std::strlen(argv[i + 1]) > 20) {
                o.acao = Acao::Erro;
                o.erro = "Opcao --chave sem o nome de uma variavel capturada (1 a 20 caracteres)\n";
                return o;
            }
            // The value is taken as it stands, even when it starts with "--"; advancing the index
            // keeps the loop from reading it as an option.
            o.chave = argv[++i];
        }
    }
    for (; i < argc; ++i) {
        // Without an earlier marker a late "--" is refused too, so "spool fmt --" is an error.
        if (!fim_das_opcoes && EhOpcao(argv[i])) {
            o.acao = Acao::Erro;
            o.erro = "Opcao fora do lugar [" + std::string(argv[i]) +
                     "]: as opcoes vem antes dos arquivos (-- antes de um nome que comeca por -)\n";
            return o;
        }
        o.argumentos.push_back(argv[i]);
    }
    return o;
}

std::string TextoAjuda() {
    std::string s = "Uso: folimar [opcoes] <dados> <fmt> [1 | <saida> | <fmt2> <fmt3> <fmt4>]\n";
    s += "     folimar --check [opcoes] <fmt> [<dados>]\n";
    s += "     folimar --check [opcoes] <fmt1> <fmt2> <fmt3> <fmt4> <dados>\n";
    s += "Converte o spool <dados> (- e a entrada padrao) em descricoes de pagina XML,\n";
    s += "uma por job, segundo o arquivo de formato <fmt>.\n";
    s += "\nFormas:\n";
    // The widest form plus 2 sets the column, so every description starts at least two spaces
    // after its form.
    size_t largura = 0;
    for (const Forma &f : kFormas)
        largura = std::max(largura, std::strlen(f.argumentos) + 2);
    for (const Forma &f : kFormas)
        Linha(s, f.argumentos, f.descricao, largura);
    s += "\nOpcoes (antes dos arquivos):\n";
    for (const Opcao &o : kOpcoes)
        Linha(s, o.nome, o.descricao, 12);
    s += "\nEstado de saida: 0 sem erro; 1 --check ou --strict achou avisos; 255 erro.\n";
    s += "Veja folimar(1) e folimar-format(5).\n";
    return s;
}

std::string TextoUso() {
    std::string s = Versao();
    s += "\nUso: folimar <dados> <fmt>\n";
    s += "Todas as formas e opcoes: folimar --help\n";
    return s;
}

std::string TextoUsoVerifica() {
    return "Uso: folimar --check [opcoes] <fmt> [<dados>]\n"
           "     folimar --check [opcoes] <fmt1> <fmt2> <fmt3> <fmt4> <dados>\n";
}
