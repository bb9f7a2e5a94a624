/*
 * Turns the argument list into an Opcoes, refusing bad values and combinations with a message.
 * LeOpcoes works in two stages: a getopt_long loop checks and stores the values one by one, then
 * the checks across options run once the whole line is known, so the order of the options does not
 * matter to them. Defaults that depend on other options, the index file and standard output, are
 * filled in last. ModeloValido and NomeDoJob go together, since a pattern accepted by the first
 * becomes a snprintf format in the second. SaidaEhAEntrada relies on the input's device and inode,
 * which LeOpcoes does not fill in.
 */
#include "render/opcoes.h"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "render/desenho/avisos.h"
#include "render/entrega.h"
#include "render/pdf/versao.h"

namespace {

// The defaults quoted in this text (150 dpi, 0.01 inch, the current folder) are set apart from it,
// as the initial values in Opcoes, so a change to one has to be made in both.
const char kUso[] =
    "Uso: folimar-pdf [opcoes] [ENTRADA]\n"
    "     folimar-pdf --junta PARTES... [-o ARQUIVO]\n"
    "Desenha em PDF (e PNG) a saida do folimar: ENTRADA, ou a entrada padrao quando\n"
    "ausente ou -.\n"
    "\n"
    "  -o, --output ARQUIVO     o PDF de todos os documentos (- para a saida padrao,\n"
    "                           que e o destino quando nada mais e pedido)\n"
    "      --per-job MODELO     um PDF por documento, MODELO com um %d, como conta-%03d.pdf\n"
    "      --per-key MODELO     um PDF por conta (folimar --chave), MODELO com %k (a\n"
    "                           chave), %d (o documento), %n (a conta na execucao),\n"
    "                           como faturas/fatura-%k.pdf; e um indice das contas\n"
    "      --index ARQUIVO      o indice de --per-key (padrao: indice.csv na pasta)\n"
    "      --unique-keys        uma chave repetida fora de sequencia e um erro\n"
    "      --png PASTA          um PNG por pagina, PASTA/pagina-000001.png ...\n"
    "      --png-pages N[-M]    so as paginas N a M em PNG\n"
    "      --dpi N              resolucao dos PNG (padrao 150)\n"
    "      --images PASTA       a pasta das imagens (padrao a pasta atual): so nomes\n"
    "                           dentro dela sao abertos\n"
    "      --absolute-images    abre tambem imagens de nome absoluto (/...)\n"
    "      --module POLEGADAS   modulo estreito dos codigos de barras (padrao 0.01)\n"
    "      --junta              junta em ordem as partes (PDF) de uma divisao num PDF\n"
    "      --jobs N             N processos de desenho (padrao: os nucleos disponiveis;\n"
    "                           1 desenha num so processo)\n"
    "      --parte K/N          so a K-esima de N partes iguais das paginas, num PDF de\n"
    "                           parte (-o) para juntar com --junta\n"
    "  -q, --quiet              sem avisos, progresso nem resumo\n"
    "      --strict             estado 1 quando houve um aviso (o PDF sai inteiro)\n"
    "      --help               esta ajuda\n"
    "      --version            a versao\n";

// The whole text must be a number: an empty one leaves fim at texto, and "300x" leaves it at the
// x. strtod also reads "inf" and "nan", which isfinite turns away. v is written even when the
// answer is false, which is why LeOpcoes reads into a local and copies it to its field after the
// check.
bool LeNumeroOpcao(const char *texto, double minimo, double maximo, double &v) {
    char *fim = nullptr;
    v = std::strtod(texto, &fim);
    return fim != texto && *fim == '\0' && std::isfinite(v) && v >= minimo && v <= maximo;
}

}  // namespace

bool SaidaEhAEntrada(const Opcoes &o, const std::string &nome, std::string &erro) {
    struct stat st;
    // stat follows symbolic links, so a link to the input counts as the input. An output that does
    // not exist yet makes stat fail and cannot be the input. With entrada_arquivo false, as for a
    // pipe, there is nothing to compare and the answer is false.
    if (nome == "-" || !o.entrada_arquivo || ::stat(nome.c_str(), &st) != 0 ||
        st.st_dev != o.entrada_dispositivo || st.st_ino != o.entrada_inode)
        return false;
    erro = "Erro: a saida [" + nome + "] e o proprio arquivo de entrada";
    return true;
}

bool ModeloValido(const std::string &m) {
    int conversoes = 0;
    for (size_t i = 0; i < m.size(); ++i) {
        if (m[i] != '%') continue;
        // A doubled %% prints one percent sign and takes no argument, so both characters are
        // passed over: "100%%-%d.pdf" counts one conversion and "%%d.pdf" none.
        if (i + 1 < m.size() && m[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        // An optional 0 flag, then at most two digits of width. "%03d" passes; in "%123d" the scan
        // stops at the 3, which is not a d, and the pattern is refused. Precision, sign flags and
        // length modifiers are refused the same way.
        if (j < m.size() && m[j] == '0') ++j;
        size_t digitos = 0;
        while (j < m.size() && m[j] >= '0' && m[j] <= '9' && digitos < 2) {
            ++j;
            ++digitos;
        }
        if (j >= m.size() || m[j] != 'd') return false;
        ++conversoes;
        i = j;
    }
    // Exactly one, because NomeDoJob passes a single int: a second conversion would read an
    // argument that is not there, and with none every document would get the same name.
    return conversoes == 1;
}

std::string NomeDoJob(const std::string &modelo, int documento) {
    char nome[4096];
    // The pattern must have passed ModeloValido. "c-%03d.pdf" with document 7 gives "c-007.pdf".
    std::snprintf(nome, sizeof nome, modelo.c_str(), documento);
    return nome;
}

namespace {

constexpr int kMaximoJobs = 1024;
constexpr long kMaximoPartes = 1000000;

// "K/N", 1 <= K <= N.
bool LeParte(const char *texto, int &k, int &n) {
    char *fim = nullptr;
    // strtol alone would skip leading blanks and take a sign, so both numbers must begin with a
    // digit: "+1/2" and "1/ 2" are refused.
    if (*texto < '0' || *texto > '9') return false;
    const long a = std::strtol(texto, &fim, 10);
    if (*fim != '/' || fim[1] < '0' || fim[1] > '9') return false;
    const char *resto = fim + 1;
    const long b = std::strtol(resto, &fim, 10);
    // A number too large for long comes back from strtol as LONG_MAX and falls to the upper bound.
    // Since a <= b <= kMaximoPartes, both casts to int below keep their value. k and n are written
    // only on success.
    if (*fim != '\0' || a < 1 || b < a || b > kMaximoPartes) return false;
    k = static_cast<int>(a);
    n = static_cast<int>(b);
    return true;
}

// Reads "N" or "N-M", with pages counted from 1. "7" gives 7 to 7 and "2-5" gives 2 to 5, while
// "5-2" and "7-" are refused. A refused text may already have changed de, which is harmless to
// LeOpcoes because it ends there.
bool LeIntervalo(const char *texto, long &de, long &ate) {
    char *fim = nullptr;
    de = std::strtol(texto, &fim, 10);
    if (fim == texto || de < 1) return false;
    if (*fim == '\0') {
        ate = de;
        return true;
    }
    if (*fim != '-') return false;
    const char *resto = fim + 1;
    ate = std::strtol(resto, &fim, 10);
    return fim != resto && *fim == '\0' && ate >= de;
}

}  // namespace

int LeOpcoes(int argc, char **argv, Opcoes &o) {
    // The codes of the long-only options start at 256, above any character, so they cannot clash
    // with 'o', 'q', ':' or '?' in the switch.
    enum {
        kPorJob = 256,
        kPng,
        kPngPaginas,
        kDpi,
        kImagens,
        kImagensAbsolutas,
        kModulo,
        kJobs,
        kParte,
        kEstrito,
        kAjuda,
        kVersao,
        kJunta,
        kPorChave,
        kIndice,
        kChavesUnicas
    };
    // With a null flag pointer getopt_long returns the last field of the entry, so a long option
    // and its short form share one case. The row of zeros ends the table and must stay last.
    static const option longas[] = {
        {"output", required_argument, nullptr, 'o'},
        {"per-job", required_argument, nullptr, kPorJob},
        {"per-key", required_argument, nullptr, kPorChave},
        {"index", required_argument, nullptr, kIndice},
        {"unique-keys", no_argument, nullptr, kChavesUnicas},
        {"png", required_argument, nullptr, kPng},
        {"png-pages", required_argument, nullptr, kPngPaginas},
        {"dpi", required_argument, nullptr, kDpi},
        {"images", required_argument, nullptr, kImagens},
        {"absolute-images", no_argument, nullptr, kImagensAbsolutas},
        {"module", required_argument, nullptr, kModulo},
        {"quiet", no_argument, nullptr, 'q'},
        {"strict", no_argument, nullptr, kEstrito},
        {"junta", no_argument, nullptr, kJunta},
        {"help", no_argument, nullptr, kAjuda},
        {"jobs", required_argument, nullptr, kJobs},
        {"parte", required_argument, nullptr, kParte},
        {"version", no_argument, nullptr, kVersao},
        {nullptr, 0, nullptr, 0},
    };
    // getopt's own messages are turned off, as the cases below write theirs. Resetting optind lets
    // LeOpcoes run more than once in a process, as the tests do.
    opterr = 0;
    optind = 1;
    // Whether an option that draws or checks a stream was given: a join
    // draws nothing and takes none of them.
    bool de_desenho = false;
    for (;;) {
        // The leading ':' in the short options makes a missing value come back as ':' instead of
        // '?', which gives it a message of its own.
        const int c = getopt_long(argc, argv, ":o:q", longas, nullptr);
        if (c == -1) break;
        if (c != 'o' && c != 'q' && c != kJunta && c != kAjuda && c != kVersao && c != ':' &&
            c != '?')
            de_desenho = true;
        double v;
        switch (c) {
            case 'o':
                o.saida = optarg;
                break;
            case kPorJob:
                if (!ModeloValido(optarg)) {
                    Diz(std::string("Erro: modelo de --per-job sem um %d [") + optarg + "]");
                    return -1;
                }
                o.por_job = optarg;
                break;
            case kPorChave: {
                ModeloEntrega m;
                std::string erro;
                // Read here only to refuse a bad pattern at once: m is dropped and the text is
                // what is kept.
                if (!LeModeloEntrega(optarg, m, erro)) {
                    Diz(erro);
                    return -1;
                }
                o.por_chave = optarg;
                break;
            }
            case kIndice:
                o.indice = optarg;
                break;
            case kChavesUnicas:
                o.chaves_unicas = true;
                break;
            case kPng:
                o.png = optarg;
                break;
            case kPngPaginas:
                if (!LeIntervalo(optarg, o.png_de, o.png_ate)) {
                    Diz(std::string("Erro: intervalo de paginas invalido [") + optarg + "]");
                    return -1;
                }
                break;
            case kDpi:
                if (!LeNumeroOpcao(optarg, 10, 2400, v)) {
                    Diz(std::string("Erro: resolucao invalida (10 a 2400) [") + optarg + "]");
                    return -1;
                }
                o.dpi = v;
                break;
            case kImagens:
                o.imagens = optarg;
                break;
            case kImagensAbsolutas:
                o.imagens_absolutas = true;
                break;
            case kModulo:
                if (!LeNumeroOpcao(optarg, 0.001, 1, v)) {
                    Diz(std::string("Erro: modulo invalido (0.001 a 1 polegada) [") + optarg + "]");
                    return -1;
                }
                o.modulo = v;
                break;
            case 'q':
                o.quieto = true;
                break;
            case kEstrito:
                o.estrito = true;
                break;
            case kJunta:
                o.junta = true;
                break;
            case kAjuda:
                // Help ends the reading on the spot: what follows it on the line is not looked at,
                // but an error before it has already ended the run.
                std::fputs(kUso, stdout);
                return 0;
            case kJobs:
                // The range check lets 2.5 through and the comparison with floor stops it. Zero
                // cannot be asked for: in Opcoes it stands for no --jobs given.
                if (!LeNumeroOpcao(optarg, 1, kMaximoJobs, v) || v != std::floor(v)) {
                    Diz(std::string("Erro: numero de processos invalido (1 a ") +
                        std::to_string(kMaximoJobs) + ") [" + optarg + "]");
                    return -1;
                }
                o.jobs = static_cast<int>(v);
                break;
            case kParte:
                if (!LeParte(optarg, o.parte_k, o.parte_n)) {
                    Diz(std::string("Erro: parte invalida, K/N com 1 <= K <= N [") + optarg + "]");
                    return -1;
                }
                break;
            case kVersao:
                std::fputs("folimar-pdf " FOLIMAR_VERSAO "\n", stdout);
                return 0;
            case ':':
                // getopt_long has already stepped past the option that lacks its value, so its
                // text is the argument before optind.
                Diz(std::string("Erro: a opcao [") + argv[optind - 1] + "] pede um valor");
                return -1;
            default:
                Diz(std::string("Erro: opcao desconhecida [") + argv[optind - 1] + "]");
                std::fputs("Uso: folimar-pdf [opcoes] [ENTRADA] (folimar-pdf --help)\n", stderr);
                return -1;
        }
    }
    if (o.junta) {
        // The parts are every argument; only the output and -q go with them.
        o.partes.assign(argv + optind, argv + argc);
        // Marks the arguments as used up, so the operand checks below do not take a part for the
        // input or for an argument too many.
        optind = argc;
        if (o.partes.empty()) {
            Diz("Erro: --junta sem nenhuma parte");
            return -1;
        }
        if (de_desenho) {
            Diz("Erro: --junta so vai com --output e --quiet");
            return -1;
        }
    }
    // Without an operand entrada keeps its initial "-", standard input.
    if (optind < argc) o.entrada = argv[optind++];
    if (optind < argc) {
        Diz(std::string("Erro: argumento a mais [") + argv[optind] + "]");
        return -1;
    }
    if (!o.saida.empty() && !o.por_job.empty()) {
        Diz("Erro: --output e --per-job nao vao juntas");
        return -1;
    }
    // A document cut between parts would have a file of its own in each.
    if (o.parte_n > 0 && !o.por_job.empty()) {
        Diz("Erro: --parte e --per-job nao vao juntas");
        return -1;
    }
    if (!o.por_chave.empty() && (!o.saida.empty() || !o.por_job.empty() || o.parte_n > 0)) {
        Diz("Erro: --per-key nao vai com --output, --per-job nem --parte");
        return -1;
    }
    // Has to come before the default index is filled in.
    if (o.por_chave.empty() && (!o.indice.empty() || o.chaves_unicas)) {
        Diz("Erro: --index e --unique-keys vao com --per-key");
        return -1;
    }
    if (!o.por_chave.empty() && o.indice.empty()) {
        ModeloEntrega m;
        std::string erro;
        // The pattern was accepted in the loop, so the result is not tested again; only its folder
        // is wanted. For "faturas/fatura-%k.pdf" the index goes beside the bills in that folder.
        LeModeloEntrega(o.por_chave, m, erro);
        o.indice = m.pasta + "/indice.csv";
    }
    // Set before the terminal check, so that an output left unsaid is held to it as much as an
    // explicit "-o -". A join without -o also ends up here.
    if (o.saida.empty() && o.por_job.empty() && o.por_chave.empty() && o.png.empty()) o.saida = "-";
    if (o.saida == "-" && isatty(1)) {
        Diz("Erro: a saida padrao e um terminal; de o PDF com -o ARQUIVO");
        return -1;
    }
    return 1;
}
