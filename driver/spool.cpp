#include "driver/spool.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include <folimar/utf.h>

#include "base/inteiro.h"
#include "base/leitor.h"
#include "driver/temporario.h"

namespace {

std::FILE *entrada = nullptr;
bool entrada_propria = false;  // opened here (a named spool or the copy of a pipe)
bool primeiro_registro = false;
struct stat origem {};  // the spool as named, before any copy
bool tem_origem = false;

std::FILE *pagina = nullptr;
bool primeiro_texto = false;

std::string texto;    // the spool piece being taken up
std::string adiante;  // pieces read by the trailing-break look-ahead

// Reports print runs in pieces of at most 254 bytes; a longer line arrives as
// several pieces and each is treated as a line of its own.
constexpr size_t kTamanhoPedaco = 254;

// The bytes of the line at hand so far, its line feed not counted: read by the
// split, or written into the copy of a pipe (one line may run over many
// pieces and many reads).
size_t linha_em_curso = 0;

// Whether the line at hand, with the `n` bytes of `trecho` added (its line
// feed, if any, the last), is longer than any spool's: the input is then taken
// for a mistake (a device such as /dev/zero, a binary file) before it fills the
// temporary folder. The line at hand starts anew after a line feed; the lines
// that start and end inside `trecho` (a piece, a read of 64 KiB) are shorter.
bool LinhaLongaDemais(std::string_view trecho) {
    const size_t ultima = trecho.rfind('\n');
    const size_t primeira = ultima == std::string_view::npos ? trecho.size() : trecho.find('\n');
    if (linha_em_curso + primeira > kLinhaDoSpoolMaxima) return true;
    linha_em_curso = ultima == std::string_view::npos ? linha_em_curso + trecho.size()
                                                      : trecho.size() - ultima - 1;
    return false;
}

// The spool is read through a reader of this module's own, over the
// descriptor of `entrada`: a piece is found with one search for its line feed
// instead of a call per byte, and the look-ahead's return to where it started
// is, as a rule, a move inside the buffer.
Leitor leitor;

off_t Posicao() {
    return PosicaoLeitor(leitor);
}

void Move(off_t offset) {
    MoveLeitor(leitor, offset);
}

// Reads the next piece: bytes up to and including a line feed, at most 254 of
// them. Works by length, so NUL bytes are ordinary bytes. False at the end of
// the input, and on a read error, even after a part of the piece: the split
// ends there and reports the error (DivideJob).
bool LePedaco(std::string &pedaco) {
    return LeLinhaLeitor(leitor, pedaco, kTamanhoPedaco) && ErroLeitor(leitor) == 0;
}

// Content is an ASCII letter or digit; accented letters do not count.
bool TemConteudo(std::string_view s) {
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            return true;
        }
    }
    return false;
}

// Where the look-ahead last found content: the offset of a piece that holds
// a letter or digit, or -1. Whether content lies ahead depends only on where
// the look-ahead starts, so every later look-ahead that starts no further on
// has its answer already. Without it each page break of a run of them would
// read the whole run again.
off_t conteudo_em = -1;

// What lies after a page break, up to the first piece that holds content.
enum class Adiante {
    Conteudo,  // a letter or digit: the break stands
    Fim,       // the end of the input: the break is dropped
    // A job record that ends the job (not the run's first): no content for
    // the job being split, whose break is dropped as at the end of the input;
    // the spool stands at the record, which is read next and ends the job.
    Registro,
};

bool EhRegistroJob(std::string_view t);

// Reads on until a piece with content or a job record that ends the job. At
// the end of the input the pieces read stay consumed; at such a record the
// spool stands at the record; otherwise it is put back where the look-ahead
// started.
Adiante OQueHaAdiante() {
    off_t inicio = Posicao();
    if (conteudo_em >= 0 && inicio <= conteudo_em) return Adiante::Conteudo;
    off_t posicao = inicio;
    while (LePedaco(adiante)) {
        if (primeiro_registro && EhRegistroJob(adiante)) {
            Move(posicao);
            return Adiante::Registro;
        }
        if (TemConteudo(adiante)) {
            conteudo_em = posicao;
            Move(inicio);
            return Adiante::Conteudo;
        }
        posicao += static_cast<off_t>(adiante.size());
    }
    return Adiante::Fim;
}

// What goes to the page file is gathered here and handed to stdio in blocks:
// a stdio call for every spool line cost more than copying the line. The page
// file is this module's alone, so no lock is taken either.
char gravado[1 << 16];
size_t gravado_usado = 0;
// A write to the page file failed: the split stops at once, since a spool
// without end (a device, a growing file) would otherwise go on for ever on a
// full disk.
bool gravacao_falhou = false;

void Escreve(const char *p, size_t n) {
    if (!gravacao_falhou && fwrite_unlocked(p, 1, n, pagina) != n) gravacao_falhou = true;
}

void DescarregaGravado() {
    if (gravado_usado > 0) Escreve(gravado, gravado_usado);
    gravado_usado = 0;
}

// The bytes given to the job's page file so far: the offset of the next.
long gravados_no_job = 0;

void Grava(std::string_view s) {
    gravados_no_job += static_cast<long>(s.size());
    if (s.size() > sizeof gravado - gravado_usado) {
        DescarregaGravado();
        if (s.size() > sizeof gravado) {
            Escreve(s.data(), s.size());
            return;
        }
    }
    std::memcpy(gravado + gravado_usado, s.data(), s.size());
    gravado_usado += s.size();
}

// The piece being taken up (`texto`) starts at this offset of the spool.
off_t pedaco_em = 0;

// Whether entries of what --utf8 met are still to be given to a job.
bool HaTrechos();
void LevaTrechos(Divisao &d, off_t de, off_t ate);

// Writes `parte`, bytes of the piece being taken up, to the page file.
void GravaDoPedaco(Divisao &d, std::string_view parte) {
    if (HaTrechos()) {
        const off_t de = pedaco_em + (parte.data() - texto.data());
        LevaTrechos(d, de, de + static_cast<off_t>(parte.size()));
    }
    Grava(parte);
}

constexpr std::string_view kQuebraPagina = "\f\n";
constexpr std::string_view kSaltaPagina = "SALTA_PAGINA";

// Whether the word SALTA_PAGINA stands anywhere in `t`. The search goes by its
// underscore, which report text seldom holds, where find would stop at every S.
bool ContemSaltaPagina(std::string_view t) {
    constexpr size_t kSublinhado = 5;  // "SALTA_PAGINA"[5]
    for (size_t i = t.find('_', kSublinhado); i != std::string_view::npos; i = t.find('_', i + 1)) {
        if (t.substr(i - kSublinhado, kSaltaPagina.size()) == kSaltaPagina) return true;
    }
    return false;
}

// A text that may end the job with a page break no content follows. A form
// feed with a letter or digit after it on the same line is never such a break.
bool PodeSerQuebraFinal(std::string_view t) {
    size_t ff = t.find('\f');
    if (ff != std::string_view::npos) return !TemConteudo(t.substr(ff + 1));
    return ContemSaltaPagina(t);
}

void TestaPrimeiroTexto(std::string_view t, Divisao &d) {
    if (!primeiro_texto) return;
    primeiro_texto = false;
    d.relatorio_numerado = t.find("PAG. ") != std::string_view::npos;
}

bool EhRegistroJob(std::string_view t) {
    return t.size() >= 8 && t.substr(0, 3) == "APA" && t.substr(5, 3) == "QTD";
}

enum class Seguimento { Continua, FimDoJob };

// A job record starts a job: the mark in columns 4-5 and the count in columns
// 9-10 give its range. The run's first record belongs to the job being split;
// every later one ends it and carries the range of the next job.
Seguimento TrataRegistroJob(std::string_view t, int &marca_ini, int &marca_fim, Divisao &d) {
    d.registro_job = true;
    int primeira = LeInteiro(t.substr(3, 2));
    int quantidade = LeInteiro(t.substr(8, 2));
    int ultima = primeira == 0 ? 0 : primeira + quantidade - 1;
    if (!primeiro_registro) {
        primeiro_registro = true;
        marca_ini = primeira;
        marca_fim = ultima;
        return Seguimento::Continua;
    }
    d.faixa_pendente = true;
    d.pendente_ini = primeira;
    d.pendente_fim = ultima;
    return Seguimento::FimDoJob;
}

// Takes up one spool piece, and the rests after its form feeds.
Seguimento TrataTexto(std::string_view t, int &marca_ini, int &marca_fim, Divisao &d) {
    for (;;) {
        const Adiante a = PodeSerQuebraFinal(t) ? OQueHaAdiante() : Adiante::Conteudo;
        if (a != Adiante::Conteudo) {
            // Nothing but blank lines follows this page break in the job:
            // drop the break and the blank lines, but keep the text that
            // stands before it. A job record after them is read next.
            const Seguimento depois =
                a == Adiante::Fim ? Seguimento::FimDoJob : Seguimento::Continua;
            if (t.starts_with(kSaltaPagina) || t.starts_with('\f')) return depois;
            size_t ff = t.find('\f');
            if (ff != std::string_view::npos) {
                TestaPrimeiroTexto(t, d);
                GravaDoPedaco(d, t.substr(0, ff));
                Grava("\n");
                return depois;
            }
            // SALTA_PAGINA after other characters is no page break: the text
            // is taken up below, and the input is at its end (or at the
            // record).
        }

        TestaPrimeiroTexto(t, d);

        size_t ff = t.find('\f');
        if (ff != std::string_view::npos && ff > 0) {
            // Text before a form feed is written unmeasured, then the break;
            // the rest of the line (after an optional CR and LF) goes round again.
            GravaDoPedaco(d, t.substr(0, ff));
            Grava("\n");
            Grava(kQuebraPagina);
            t.remove_prefix(ff + 1);
            if (t.starts_with('\r')) t.remove_prefix(1);
            if (t.starts_with('\n')) t.remove_prefix(1);
            if (t.empty()) return Seguimento::Continua;
            continue;
        }

        if (t.size() > d.maior_linha) d.maior_linha = t.size();

        if (t.starts_with(kSaltaPagina)) {
            Grava(kQuebraPagina);
            return Seguimento::Continua;
        }
        if (EhRegistroJob(t)) return TrataRegistroJob(t, marca_ini, marca_fim, d);
        // Also a line that begins with a form feed: the reader sees the page
        // end in it.
        GravaDoPedaco(d, t);
        return Seguimento::Continua;
    }
}

// --utf8: the spool is decoded into ISO-8859-1 on its way into the private
// copy, so everything after it reads 8-bit text as always.
struct DecodificacaoUtf8 {
    bool ativa = false;
    bool lugares = false;   // where it met something is noted too (--strict)
    utf2iso_conta conta{};  // for the whole run
    std::string resto;      // a sequence cut by the end of a read, for the next one
    bool inicio = true;
    // With `lugares`: the copy's length and the line of its next byte so
    // far, whether the part of a line at hand has its entry already, and
    // the entries (positions in the copy), handed to the jobs' splits from
    // `proximo` on.
    off_t escritos = 0;
    long linha = 1;
    bool parte_com_trecho = false;
    std::vector<TrechoUtf8> trechos;
    size_t proximo = 0;
};
DecodificacaoUtf8 utf8;

bool HaTrechos() {
    return utf8.proximo < utf8.trechos.size();
}

// The entries of the copy before offset `ate` go to the job being split:
// those from `de` on are of the bytes being written, at the offsets they
// take in the page file; those before were of bytes the split dropped (a
// skipped first line, a job record, the blank lines after a job's last page
// break, the rest of a SALTA_PAGINA line) and go with the last byte written.
void LevaTrechos(Divisao &d, off_t de, off_t ate) {
    while (HaTrechos() && utf8.trechos[utf8.proximo].posicao < ate) {
        TrechoUtf8 t = utf8.trechos[utf8.proximo++];
        t.posicao = t.posicao >= de ? gravados_no_job + static_cast<long>(t.posicao - de)
                                    : std::max(gravados_no_job - 1, 0L);
        d.utf8.push_back(t);
    }
}

// --utf8 with --strict: the lines of the decoded copy where the decoding
// replaced characters or kept bytes, an entry for each part of a line
// between its line feed and its form feeds (a form feed starts a page), so
// that the split can give each to the page that holds it. A part is one
// `trecho` of a read, decoded again alone, its output starting at `saida` of
// the read's; returns its output's length.
size_t NotaTrecho(DecodificacaoUtf8 &u, std::string_view trecho, size_t saida, bool fim) {
    const bool corte = trecho.back() == '\n' || trecho.back() == '\f';
    utf2iso_conta c{};
    std::string lixo(trecho.size(), '\0');
    size_t escritos = 0;
    // A part that ends at a line feed or form feed holds no cut sequence:
    // its bytes decode alone as they did in the whole read (the last part
    // comes with the bytes the read held back, which stay unused).
    utf2win(trecho.data(), trecho.size(), corte || fim, lixo.data(), &escritos, &c);
    if (c.trocados > 0 || c.invalidos > 0) {
        if (u.parte_com_trecho) {
            // The part began in an earlier read, and has its entry.
            u.trechos.back().trocados += c.trocados;
            u.trechos.back().invalidos += c.invalidos;
        } else {
            // Before its first byte of 0x80 or above, the part is ASCII and
            // stands in the copy as it was read.
            size_t i = 0;
            while (i < trecho.size() && static_cast<unsigned char>(trecho[i]) < 0x80)
                ++i;
            u.trechos.push_back({static_cast<long>(u.escritos) + static_cast<long>(saida + i),
                                 u.linha, c.trocados, c.invalidos});
            u.parte_com_trecho = true;
        }
    }
    if (corte) u.parte_com_trecho = false;
    if (trecho.back() == '\n') ++u.linha;
    return escritos;
}

// The bytes of one read, `lido`, of which the decoding used `usado` into
// `saida` (the rest, a sequence cut by the end of the read, waits for the
// next): the parts where it met something noted, and the copy's lines and
// length followed.
void NotaLugares(DecodificacaoUtf8 &u, std::string_view lido, size_t usado, std::string_view saida,
                 const utf2iso_conta &antes, bool fim) {
    if (u.conta.trocados == antes.trocados && u.conta.invalidos == antes.invalidos) {
        u.linha += static_cast<long>(std::count(saida.begin(), saida.end(), '\n'));
        if (saida.find_first_of("\n\f") != std::string_view::npos) u.parte_com_trecho = false;
    } else {
        // Only a read that met something is decoded again, part by part.
        size_t em_saida = 0;
        for (size_t feito = 0; feito < usado;) {
            const size_t corte = lido.substr(0, usado).find_first_of("\n\f", feito);
            if (corte == std::string_view::npos) {
                // The last part with the bytes held back after it: whether
                // its last bytes are a sequence cut short or no UTF-8 at all
                // was told by them.
                NotaTrecho(u, lido.substr(feito), em_saida, fim);
                break;
            }
            em_saida += NotaTrecho(u, lido.substr(feito, corte + 1 - feito), em_saida, fim);
            feito = corte + 1;
        }
    }
    u.escritos += static_cast<off_t>(saida.size());
}

// The bytes of one read of a UTF-8 spool, decoded into `buf` in place: the
// output is never longer than the bytes held back before (3 at most) and the
// read together. The byte order mark at the very start is dropped.
size_t DecodificaUtf8(DecodificacaoUtf8 &u, char *buf, size_t n, bool fim) {
    std::string pedaco = u.resto;
    pedaco.append(buf, n);
    size_t inicio = 0;
    if (u.inicio && (pedaco.size() >= 3 || fim)) {
        u.inicio = false;
        if (pedaco.starts_with("\xEF\xBB\xBF")) inicio = 3;
    } else if (u.inicio) {
        u.resto = pedaco;  // too short yet to tell a mark
        return 0;
    }
    size_t escritos = 0;
    const utf2iso_conta antes = u.conta;
    const size_t usado =
        utf2win(pedaco.data() + inicio, pedaco.size() - inicio, fim, buf, &escritos, &u.conta);
    if (u.lugares)
        NotaLugares(u, std::string_view(pedaco).substr(inicio), usado,
                    std::string_view(buf, escritos), antes, fim);
    u.resto = pedaco.substr(inicio + usado);
    return escritos;
}

// Copies `origem` (which cannot be repositioned, or is read as UTF-8) into a
// private temporary file, already unlinked, and returns it open at its start.
std::FILE *CopiaParaTemporario(int origem, const char *nome_spool, std::string &msg) {
    std::string nome;
    int fd = CriaArquivoAnonimo(nome);
    if (fd < 0) {
        msg = "Erro na criacao do arquivo temporario [" + nome + "]\n";
        return nullptr;
    }
    // Room for what a UTF-8 read held back, written with the next one.
    char buf[(1 << 16) + 4];
    utf8.resto.clear();
    utf8.inicio = true;
    utf8.escritos = 0;
    utf8.linha = 1;
    utf8.parte_com_trecho = false;
    utf8.trechos.clear();
    utf8.proximo = 0;
    linha_em_curso = 0;
    for (;;) {
        ssize_t lidos = ::read(origem, buf, 1 << 16);
        if (lidos < 0 && errno == EINTR) continue;
        // A non-blocking pipe with nothing in it for now is waited for.
        if (lidos < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            struct pollfd espera = {origem, POLLIN, 0};
            if (::poll(&espera, 1, -1) >= 0 || errno == EINTR) continue;
        }
        if (lidos < 0) {
            ::close(fd);
            msg = std::string("Erro na leitura do arquivo [") + nome_spool + "]\n";
            return nullptr;
        }
        const bool fim = lidos == 0;
        size_t n = fim ? 0 : static_cast<size_t>(lidos);
        if (utf8.ativa) n = DecodificaUtf8(utf8, buf, n, fim);
        if (LinhaLongaDemais(std::string_view(buf, n))) {
            ::close(fd);
            msg = std::string("Linha do spool longa demais [") + nome_spool + "]\n";
            return nullptr;
        }
        for (size_t feito = 0; feito < n;) {
            ssize_t k = ::write(fd, buf + feito, n - feito);
            if (k < 0 && errno == EINTR) continue;
            if (k < 0) {
                ::close(fd);
                msg = "Erro na gravacao do arquivo temporario [" + nome + "]\n";
                return nullptr;
            }
            feito += static_cast<size_t>(k);
        }
        if (fim) break;
    }
    std::FILE *f = nullptr;
    if (::lseek(fd, 0, SEEK_SET) == 0) f = ::fdopen(fd, "rb");
    if (f == nullptr) {
        ::close(fd);
        msg = "Erro na criacao do arquivo temporario [" + nome + "]\n";
    }
    return f;
}

}  // namespace

void LeSpoolEmUtf8(bool ativa, bool lugares) {
    utf8.ativa = ativa;
    utf8.lugares = ativa && lugares;
}

utf2iso_conta ContaUtf8DoSpool() {
    return utf8.conta;
}

int AbreSpool(const char *nome, std::string &msg) {
    FechaSpool();
    tem_origem = false;
    primeiro_registro = false;
    conteudo_em = -1;
    bool padrao = std::string_view(nome) == "-";
    std::FILE *f = padrao ? stdin : std::fopen(nome, "rb");
    struct stat st;
    if (f == nullptr || ::fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        if (f != nullptr && !padrao) std::fclose(f);
        msg = std::string("Erro na abertura do arquivo [") + nome + "]\n";
        return -1;
    }
    origem = st;
    tem_origem = true;
    // The look-ahead and the end-of-input test both reposition the spool.
    if (utf8.ativa || fseeko(f, 0, SEEK_CUR) != 0) {
        std::FILE *copia = CopiaParaTemporario(fileno(f), nome, msg);
        if (!padrao) std::fclose(f);
        if (copia == nullptr) return -1;
        f = copia;
        padrao = false;
    }
    entrada = f;
    entrada_propria = !padrao;
    linha_em_curso = 0;
    AbreLeitor(leitor, fileno(f), false);
    return 0;
}

int DivideJob(std::FILE *arquivo_pagina, bool pula_primeira, int &marca_ini, int &marca_fim,
              Divisao &d) {
    pagina = arquivo_pagina;
    gravacao_falhou = false;
    // A split that failed left its bytes unwritten; they are not this job's.
    gravado_usado = 0;
    gravados_no_job = 0;
    d = Divisao{};
    primeiro_texto = true;
    bool longa = false;
    if (entrada != nullptr) {
        if (pula_primeira && LePedaco(texto)) longa = LinhaLongaDemais(texto);
        while (!longa && !gravacao_falhou) {
            pedaco_em = Posicao();
            if (!LePedaco(texto)) break;
            if ((longa = LinhaLongaDemais(texto))) break;
            if (TrataTexto(texto, marca_ini, marca_fim, d) == Seguimento::FimDoJob) break;
            if (HaTrechos()) {
                const off_t fim = pedaco_em + static_cast<off_t>(texto.size());
                LevaTrechos(d, fim, fim);
            }
        }
        // What was read and not written is the job's all the same.
        if (HaTrechos()) LevaTrechos(d, Posicao(), Posicao());
    }
    if (ErroLeitor(leitor) != 0) {
        pagina = nullptr;
        return -2;
    }
    if (longa) {
        pagina = nullptr;
        return -3;
    }
    Grava("\n");
    DescarregaGravado();
    // What stdio still holds must reach the file too.
    if (std::fflush(arquivo_pagina) != 0) gravacao_falhou = true;
    pagina = nullptr;
    return gravacao_falhou || std::ferror(arquivo_pagina) ? -1 : 0;
}

bool SpoolNoFim() {
    if (entrada == nullptr) return true;
    const off_t tamanho = TamanhoLeitor(leitor);
    return tamanho < 0 || Posicao() == tamanho;
}

bool OrigemDoSpool(dev_t &dispositivo, ino_t &inode) {
    if (!tem_origem) return false;
    dispositivo = origem.st_dev;
    inode = origem.st_ino;
    return true;
}

void FechaSpool() {
    if (entrada != nullptr && entrada_propria) std::fclose(entrada);
    FechaLeitor(leitor);
    entrada = nullptr;
    entrada_propria = false;
}

std::string MensagemDeDivideJob(int r, const char *spool, const std::string &pagina) {
    if (r == -2) return std::string("Erro na leitura do arquivo [") + spool + "]\n";
    if (r == -3) return std::string("Linha do spool longa demais [") + spool + "]\n";
    return "Erro na gravacao do arquivo temporario [" + pagina + "]\n";
}

int FormatoDoJob(const Divisao &d) {
    return (d.relatorio_numerado ? 2 : 0) + (d.maior_linha <= 82 ? 0 : 1);
}
