// --per-key: one PDF per bill into a folder, each named from the bill's key
// (folimar --chave, page/chave.h), and an index of the files for a mailer.
//
// A bill starts at a key's instruction, or at a document's first side when
// the document has none there; bills in a row with the same key in one
// document share a file. Names come from a pattern whose file part holds %k
// (the key made safe), %d (the document), %n (the first bill's number in
// the run) and %%; the folder part is the user's and is opened once.
//
// A key is data, not a path: in a name, every byte but the ASCII letters,
// digits, "-", "_" and "." (not first) is written %XX; an empty key is
// "sem-chave"; a safe key longer than kChaveNoNome bytes is cut there and
// followed by "~" and 16 hex digits of its SHA-256. A name already used in
// the run, compared without case (a case-insensitive folder would take the
// two for one), gets "~2", "~3"... after the key, with a warning, as does a
// key met again apart from its first bills (or, with --unique-keys, that
// ends the run).
//
// Every process of a run names files the same way: each is fed every bill
// from the stream's start up to the end of what it draws.
#ifndef FOLIMAR_RENDER_ENTREGA_H
#define FOLIMAR_RENDER_ENTREGA_H

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

constexpr size_t kChaveNoNome = 100;

struct ModeloEntrega {
    std::string pasta;    // "." when the pattern has none
    std::string arquivo;  // the file name's pattern
};

// Splits and checks a --per-key pattern: its file part holds %k or %n, no
// other conversion but %d and %%, and leaves room for the key.
bool LeModeloEntrega(const std::string &modelo, ModeloEntrega &m, std::string &erro);

// A key as a part of a file name.
std::string ChaveNoNome(std::string_view chave);

// The naming of a run's files, fed its bills in stream order.
struct Nomeacao {
    ModeloEntrega modelo;
    bool unicas = false;  // --unique-keys
    long contas = 0;      // bills begun
    long arquivos = 0;    // files begun
    int documento = 0;    // of the bill at hand
    bool tem_chave = false;
    std::string chave;
    std::unordered_set<std::string> nomes;   // names used, in lower case
    std::unordered_set<std::string> chaves;  // keys of the files begun
};

struct Opcoes;
// The naming of a run with these options; the index's name is kept from
// the bills when it stands in their folder.
Nomeacao NomeacaoDaExecucao(const Opcoes &o);

// What a bill's start made of it.
struct InicioDeConta {
    bool arquivo_novo = false;
    std::string nome;   // of the new file
    std::string aviso;  // a warning to say, or empty
    std::string erro;   // the run cannot go on (--unique-keys)
};

// A bill starts in `documento`, with the key `chave` when `tem_chave` (else
// a document's sides before its first key).
InicioDeConta ComecaConta(Nomeacao &n, int documento, bool tem_chave, std::string_view chave);

// One line of the index, about one file.
struct EntradaDoIndice {
    std::string arquivo;  // its name in the folder
    std::string chave;
    int documento = 0;
    long primeiro_lado = 0, ultimo_lado = 0;  // 1-based, in the stream
    long bytes = 0;
    std::string sha256;  // hex
    long avisos = 0;
    std::string primeiro_aviso;
};

// The index is CSV (RFC 4180, UTF-8, CRLF-free: lines end in a line feed),
// with this header; a field holding a comma, a quote or a control byte is
// quoted.
std::string CabecalhoDoIndice();
std::string LinhaDoIndice(const EntradaDoIndice &e);

// The index written as a whole, named only once complete (render/pdf's
// rule for its files).
bool GravaIndice(const std::string &caminho, const std::string &linhas, std::string &erro);

// The size and SHA-256 of the file `nome` in the folder `pasta_fd`, read
// without following a link.
bool ResumoDoArquivo(int pasta_fd, const std::string &nome, long &bytes, std::string &sha256);

#endif
