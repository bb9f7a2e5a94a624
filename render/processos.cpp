#include "render/processos.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/escrita.h"
#include "render/contagem.h"
#include "render/desenho/avisos.h"
#include "render/desenho/fontes.h"
#include "render/entrega.h"
#include "render/fluxo.h"
#include "render/pdf/arquivo_pdf.h"
#include "render/pdf/junta.h"
#include "render/progresso.h"
#include "render/resumo.h"

namespace {

// Each part carries its own font subsets and images (some 200 KiB for a
// bill with a logo): with every core used by default, a worker draws this
// much of the stream at least (some 1,000 sides of bills), so that the
// joined PDF is a few percent larger at most. --jobs N given by the user is
// taken as it is (one side a worker at the least).
constexpr unsigned long long kBytesPorParte = 4ULL << 20;
// Below this size a file is drawn by one process, without a first pass.
constexpr long long kBytesParaContar = 2 * kBytesPorParte;
// A stream of unknown length (standard input) is cut every 16 MiB, after
// parts of 64 KiB, 128 KiB and so on (so that drawing starts at once), and
// drawn by as many workers at a time as asked.
constexpr unsigned long long kBytesPorParteDaEntrada = 16ULL << 20;
constexpr unsigned long long kPrimeiraParteDaEntrada = 64ULL << 10;
// Parts of a run at most (--jobs is 1,024 at most).
constexpr long kMaximoPartes = 4096;

// What the run shares with its workers, in memory mapped before the first
// fork.
struct Quadro {
    off_t dividido = 0;          // where the first pass stands, an offset in the file read
    off_t fim = -1;              // the stream's end in the file read, once the pass ended
    long feitos[kMaximoPartes];  // the sides each worker drew
    long ate[kMaximoPartes];     // each range's end (ParteDoFluxo::ate_achado)
};

struct Trabalhador {
    ParteDoFluxo parte;
    off_t posicao = 0;                // where it starts reading, in the file read
    std::unique_ptr<Retrato> inicio;  // its start, until it is started
    int relato = -1;                  // the worker's report (see Relato)
    pid_t pid = -1;
    int status = 0;
    bool terminou = false;
    // The report, once read (when its part is joined, or at the end).
    bool relatado = false, lido = false;
    FimDaParte fim;
    std::string avisos;
};

// The report of a worker: its counts on the first line, its message on the
// second, the documents whose sides it drew on the third ("documento:lados:
// duplex" each, "-" for none), then its warnings' record.
std::string Relato(const FimDaParte &f) {
    std::string documentos;
    for (const DocumentoDaParte &d : f.documentos) {
        if (!documentos.empty()) documentos += ',';
        documentos += std::to_string(d.documento);
        documentos += ':';
        documentos += std::to_string(d.lados);
        documentos += ':';
        documentos += d.duplex ? '1' : '0';
    }
    return std::to_string(f.lados) + " " + std::to_string(f.arquivos) + " " +
           std::to_string(f.controles) + " " + std::to_string(f.excedentes) + " " +
           (f.sobra ? "1" : "0") + " " + std::to_string(f.indice.size()) + "\n" + f.erro + "\n" +
           (documentos.empty() ? "-" : documentos) + "\n" + f.indice + AvisosGravados();
}

bool LeDocumentos(const std::string &linha, std::vector<DocumentoDaParte> &documentos) {
    if (linha == "-") return true;
    for (size_t pos = 0; pos <= linha.size();) {
        size_t fim = linha.find(',', pos);
        if (fim == std::string::npos) fim = linha.size();
        DocumentoDaParte d{};
        int duplex = 0, lidos = 0;
        if (std::sscanf(linha.c_str() + pos, "%ld:%ld:%d%n", &d.documento, &d.lados, &duplex,
                        &lidos) != 3 ||
            pos + static_cast<size_t>(lidos) != fim)
            return false;
        d.duplex = duplex != 0;
        documentos.push_back(d);
        pos = fim + 1;
    }
    return true;
}

bool LeRelato(int fd, FimDaParte &f, std::string &avisos) {
    std::string r;
    char bloco[65536];
    for (off_t pos = 0;;) {
        const ssize_t n = ::pread(fd, bloco, sizeof bloco, pos);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        r.append(bloco, static_cast<size_t>(n));
        pos += n;
    }
    const size_t l1 = r.find('\n');
    const size_t l2 = l1 == std::string::npos ? l1 : r.find('\n', l1 + 1);
    const size_t l3 = l2 == std::string::npos ? l2 : r.find('\n', l2 + 1);
    if (l3 == std::string::npos) return false;
    int sobra = 0;
    size_t indice = 0;
    if (std::sscanf(r.c_str(), "%ld %ld %ld %ld %d %zu", &f.lados, &f.arquivos, &f.controles,
                    &f.excedentes, &sobra, &indice) != 6 ||
        indice > r.size() - l3 - 1)
        return false;
    f.sobra = sobra != 0;
    f.erro = r.substr(l1 + 1, l2 - l1 - 1);
    if (!LeDocumentos(r.substr(l2 + 1, l3 - l2 - 1), f.documentos)) return false;
    f.indice = r.substr(l3 + 1, indice);
    avisos = r.substr(l3 + 1 + indice);
    return true;
}

bool TerminouBem(const Trabalhador &t) {
    return t.terminou && WIFEXITED(t.status) && WEXITSTATUS(t.status) == 0;
}

// The worker's report, read once.
bool Relatado(Trabalhador &t) {
    if (!t.relatado) {
        t.relatado = true;
        t.lido = t.terminou && LeRelato(t.relato, t.fim, t.avisos);
    }
    return t.lido;
}

// A worker's reading of the stream: blocks of the file read (the input, or
// the run's copy of standard input, which grows as the first pass goes),
// from where the worker starts; none holding a byte past the first pass
// while the range's end is not found, so that the worker never splits a
// side of the next range as its own.
class LeituraDoTrabalhador {
  public:
    LeituraDoTrabalhador(int fd, off_t posicao, const Quadro *quadro, const long *ate,
                         const std::string &nome)
        : fd_(fd),
          posicao_(posicao),
          quadro_(quadro),
          ate_(ate),
          nome_(nome),
          bloco_(kTamanhoLeitor) {}

    bool Le(std::string_view &bloco, std::string &erro) {
        for (;;) {
            const ssize_t n = ::pread(fd_, bloco_.data(), bloco_.size(), posicao_);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                erro = "Erro na leitura do arquivo [" + nome_ + "]";
                return false;
            }
            const off_t fim = __atomic_load_n(&quadro_->fim, __ATOMIC_ACQUIRE);
            if (n == 0) {
                if (fim >= 0 && posicao_ >= fim) return false;
                // The copy has not grown yet.
                ::usleep(1000);
                continue;
            }
            off_t ate = posicao_ + n;
            if (fim >= 0 && ate > fim) ate = fim;  // a file that grew after the pass
            if (ate <= posicao_) return false;
            while (__atomic_load_n(ate_, __ATOMIC_ACQUIRE) < 0 &&
                   __atomic_load_n(&quadro_->dividido, __ATOMIC_ACQUIRE) < ate)
                ::usleep(500);
            bloco = std::string_view(bloco_.data(), static_cast<size_t>(ate - posicao_));
            posicao_ = ate;
            return true;
        }
    }

  private:
    int fd_;
    off_t posicao_;
    const Quadro *quadro_;
    const long *ate_;
    std::string nome_;
    std::vector<char> bloco_;
};

// The worker's life, in the forked process: it never returns.
[[noreturn]] void Trabalha(const Opcoes &o, int fd, const Quadro *quadro, Trabalhador &t,
                           pid_t pai) {
    FimDaParte fim;
    // The worker dies with the run: a run killed (SIGKILL, which it cannot
    // catch to end its workers) leaves none drawing on into files no one
    // reads. Without that promise it does not start. A run that died
    // between the fork and the prctl is not seen by it: the worker then has
    // another parent, and ends at once.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        fim.erro = "Erro: o processo de desenho nao pode ser ligado ao da execucao";
        const std::string r = Relato(fim);
        EscreveTudo(t.relato, r.data(), r.size());
        ::_exit(255);
    }
    if (::getppid() != pai) ::_exit(255);
    LeituraDoTrabalhador leitura(fd, t.posicao, quadro, t.parte.ate_achado, o.entrada);
    t.parte.inicio = t.inicio.get();
    t.parte.le = [&leitura](std::string_view &bloco, std::string &erro) {
        return leitura.Le(bloco, erro);
    };
    Entrada e;
    e.nome = o.entrada;
    // Forked from the first pass, which warns of nothing: the worker's own
    // warnings are recorded for the run.
    AvisosForaDaParte(false);
    GravaAvisos();
    int status = DesenhaFluxo(o, e, &t.parte, &fim);
    const std::string r = Relato(fim);
    if (!EscreveTudo(t.relato, r.data(), r.size())) status = 255;
    // The faces and the libraries' process-wide state go back as at the end
    // of a single run, so that a leak checker following the worker sees
    // only leaks.
    LiberaFaces();
    LiberaBibliotecas();
    ::_exit(status);
}

void EncerraDepois(std::vector<Trabalhador> &ts, size_t k) {
    for (size_t i = k + 1; i < ts.size(); ++i)
        if (!ts[i].terminou && ts[i].pid > 0) ::kill(ts[i].pid, SIGKILL);
}

// A run in worker processes, from its plan to its end.
struct Execucao {
    Contagem contagem;
    std::vector<Trabalhador> ts;
    std::string erro;  // the run's message, once it fails
    size_t falha = 0;  // the first range, in the stream's order, that failed
    bool falhou = false;
    int fd = -1;  // the file the workers read: the input's, or the copy of standard input
    Quadro *quadro = nullptr;
    PlanoDeCortes plano;
    size_t limite = 0;  // workers at a time
    size_t vivos = 0;
    size_t proximo = 0;  // the next range to start
    pid_t pai = 0;
    // The join, beside the drawing: each part appended to the target once
    // it and the parts before it are drawn (the pages' number is known once
    // the first pass ended).
    std::unique_ptr<ArquivoPdf> pdf;
    std::unique_ptr<Juncao> juncao;
    size_t juntadas = 0;
    std::string erro_junta;  // the join's message, once it failed

    ~Execucao() {
        juncao.reset();
        if (pdf) AbandonaPdf(*pdf);
        for (auto &t : ts) {
            if (t.pid > 0 && !t.terminou) {
                ::kill(t.pid, SIGKILL);
                ::waitpid(t.pid, nullptr, 0);
            }
            if (t.parte.descritor >= 0) ::close(t.parte.descritor);
            if (t.relato >= 0) ::close(t.relato);
        }
        if (quadro != nullptr) ::munmap(quadro, sizeof(Quadro));
        if (fd >= 0) ::close(fd);
    }
};

enum class Plano { UmProcesso, Processos, Falhou };

// The plan: how the first pass cuts the stream, how many workers draw at a
// time, the file they read and the memory shared with them. A stream too
// short to gain from several processes is one process's.
Plano Planeja(const Opcoes &o, Entrada &entrada, Execucao &x) {
    const int pedidos = o.jobs > 0 ? o.jobs : NucleosDisponiveis();
    // A file too short for two workers of the default is drawn as it is
    // read, without a first pass.
    if (pedidos <= 1 || (o.jobs == 0 && o.entrada_arquivo && o.tamanho_entrada < kBytesParaContar))
        return Plano::UmProcesso;
    if (o.entrada_arquivo) {
        x.fd = ::fcntl(entrada.leitor->fd, F_DUPFD_CLOEXEC, 0);
        if (x.fd < 0) {
            x.erro = "Erro na leitura do arquivo [" + entrada.nome + "]";
            return Plano::Falhou;
        }
        // Equal shares of the file's bytes, each drawn by a worker of its own.
        auto partes = static_cast<unsigned long long>(pedidos);
        if (o.jobs == 0)
            partes = std::min<unsigned long long>(
                partes, static_cast<unsigned long long>(o.tamanho_entrada) / kBytesPorParte);
        const auto tamanho = static_cast<unsigned long long>(
            std::max<long long>(1, o.tamanho_entrada - PosicaoLeitor(*entrada.leitor)));
        x.plano.passo = std::max<unsigned long long>(1, (tamanho + partes - 1) / partes);
        x.plano.maximo = static_cast<long>(partes) - 1;
        x.limite = partes;
    } else {
        // Without room for a copy of standard input, one process draws it
        // as it comes.
        std::string sem_copia;
        x.fd = ArquivoDeParte(PastaDaParte("-"), sem_copia);
        if (x.fd < 0) return Plano::UmProcesso;
        x.plano.passo = kBytesPorParteDaEntrada;
        x.plano.primeiro = kPrimeiraParteDaEntrada;
        x.plano.maximo = kMaximoPartes - 1;
        x.limite = static_cast<size_t>(pedidos);
    }
    // Each document's file, or each bill's (which never spans documents),
    // is one worker's; with --per-key the pass names the bills as it goes,
    // for every worker to go on from where its range starts.
    x.plano.por_documento = !o.por_job.empty() || !o.por_chave.empty();
    if (!o.por_chave.empty())
        x.plano.nomeacao = std::make_shared<const Nomeacao>(NomeacaoDaExecucao(o));
    void *memoria =
        ::mmap(nullptr, sizeof(Quadro), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memoria == MAP_FAILED) {
        x.erro = "Erro: sem memoria para os processos de desenho";
        return Plano::Falhou;
    }
    x.quadro = new (memoria) Quadro;
    x.pai = ::getpid();
    x.ts.reserve(64);
    return Plano::Processos;
}

// A worker ended: a failure ends the workers after it (their ranges are of
// no use; an earlier one's fault, if it has one, is the run's message).
void Terminou(Execucao &x, pid_t pid, int status) {
    auto it = std::find_if(x.ts.begin(), x.ts.end(), [pid](auto &t) { return t.pid == pid; });
    if (it == x.ts.end()) return;
    it->terminou = true;
    it->status = status;
    --x.vivos;
    const size_t k = static_cast<size_t>(it - x.ts.begin());
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) && (!x.falhou || k < x.falha)) {
        x.falhou = true;
        x.falha = k;
        EncerraDepois(x.ts, k);
    }
}

// The ranges found and not started yet, while fewer workers than the limit
// draw; none after one that failed.
void Inicia(const Opcoes &o, Execucao &x) {
    while (x.proximo < x.ts.size() && x.vivos < x.limite && !x.falhou) {
        Trabalhador &t = x.ts[x.proximo];
        if (!o.saida.empty()) {
            t.parte.descritor = ArquivoDeParte(PastaDaParte(o.saida), x.erro);
            if (t.parte.descritor < 0) break;
        }
        t.relato = ::memfd_create("folimar-relato", MFD_CLOEXEC);
        if (t.relato < 0) {
            x.erro = "Erro na criacao de um arquivo temporario";
            break;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t pid = ::fork();
        if (pid == 0) Trabalha(o, x.fd, x.quadro, t, x.pai);
        if (pid < 0) {
            x.erro = "Erro: sem recursos para um processo de desenho";
            break;
        }
        t.pid = pid;
        t.inicio.reset();
        ++x.vivos;
        ++x.proximo;
    }
    if (!x.erro.empty() && !x.falhou) {
        x.falhou = true;
        x.falha = x.proximo;
        EncerraDepois(x.ts, x.proximo);
    }
}

// A range found by the first pass: the one before it ends there.
void NovaFaixa(const Opcoes &o, Execucao &x, long lado, const Retrato *inicio) {
    const size_t k = x.ts.size();
    if (k > 0) __atomic_store_n(&x.quadro->ate[k - 1], lado, __ATOMIC_RELEASE);
    x.ts.emplace_back();
    Trabalhador &t = x.ts.back();
    x.quadro->ate[k] = -1;
    t.parte.de = lado;
    t.parte.ate_achado = &x.quadro->ate[k];
    t.parte.trabalhador = true;
    if (!o.quieto) t.parte.feitos = &x.quadro->feitos[k];
    if (inicio != nullptr) {
        t.inicio = std::make_unique<Retrato>(*inicio);
        t.posicao = inicio->posicao;
    } else {
        t.posicao = x.contagem.inicio;
    }
    Inicia(o, x);
}

// The first pass, with a worker started for every range as soon as the pass
// finds where it starts; the ranges' records once the stream's end is known.
bool Conta(const Opcoes &o, Entrada &entrada, Execucao &x) {
    const off_t inicio = o.entrada_arquivo ? PosicaoLeitor(*entrada.leitor) : 0;
    x.contagem.inicio = inicio;
    const Corta corta = [&](long lado, const Retrato &r) {
        if (x.ts.empty()) NovaFaixa(o, x, 0, nullptr);
        NovaFaixa(o, x, lado, &r);
    };
    const Avanca avanca = [&](off_t dividido) {
        __atomic_store_n(&x.quadro->dividido, dividido, __ATOMIC_RELEASE);
        if (x.proximo == x.ts.size()) return;
        // Ranges wait for a worker: those that ended make room.
        int status;
        for (pid_t pid; (pid = ::waitpid(-1, &status, WNOHANG)) > 0;)
            Terminou(x, pid, status);
        Inicia(o, x);
    };
    if (!ContaCortando(entrada, o.entrada_arquivo ? -1 : x.fd, x.plano, corta, avanca, x.contagem,
                       x.erro))
        return false;
    const Contagem &c = x.contagem;
    const int n = static_cast<int>(x.ts.size());
    for (int k = 0; k < n; ++k) {
        RegistroParte &r = x.ts[k].parte.registro;
        r.k = k + 1;
        r.n = n;
        r.primeiro_lado = std::min(x.ts[k].parte.de, c.lados) + 1;
        r.ultimo_lado = k + 1 < n ? std::min(x.ts[k + 1].parte.de, c.lados) : c.lados;
        r.total_lados = c.lados;
        r.tamanho_fluxo = c.tamanho;
    }
    if (n > 0) __atomic_store_n(&x.quadro->ate[n - 1], LONG_MAX, __ATOMIC_RELEASE);
    __atomic_store_n(&x.quadro->fim, inicio + static_cast<off_t>(c.tamanho), __ATOMIC_RELEASE);
    return true;
}

// The parts drawn, in order, appended to the target as far as every part
// before them is drawn too; their reports read for their documents.
void JuntaProntas(const Opcoes &o, Execucao &x) {
    if (o.saida.empty() || !x.erro_junta.empty() || x.falhou) return;
    if (!x.juncao) {
        if (SaidaEhAEntrada(o, o.saida, x.erro_junta)) return;
        x.pdf = std::make_unique<ArquivoPdf>();
        if (!AbreArquivoPdf(*x.pdf, o.saida, x.erro_junta)) {
            x.pdf.reset();
            return;
        }
        ArquivoPdf *pdf = x.pdf.get();
        x.juncao = std::make_unique<Juncao>(
            [pdf](std::string_view b) { return EscreveArquivoPdf(*pdf, b); });
        OpcoesJunta oj;
        oj.info.titulo = TituloDoPdf(o.saida);
        PlanoJunta plano;
        plano.paginas = x.contagem.lados;
        if (!IniciaJuncao(*x.juncao, oj, plano, x.erro_junta)) return;
    }
    while (x.juntadas < x.ts.size() && TerminouBem(x.ts[x.juntadas])) {
        Trabalhador &t = x.ts[x.juntadas];
        if (!Relatado(t) || !t.fim.erro.empty()) return;  // the run's message, at its end
        t.parte.registro.documentos = t.fim.documentos;
        const ParteParaJuntar parte{"parte " + std::to_string(t.parte.registro.k),
                                    t.parte.descritor, &t.parte.registro};
        if (!AcrescentaParte(*x.juncao, parte, x.erro_junta)) return;
        // Its bytes are in the target: the part goes.
        ::close(t.parte.descritor);
        t.parte.descritor = -1;
        ++x.juntadas;
    }
}

// The join's end: the trailer, and the target named.
bool TerminaJunta(Execucao &x) {
    if (!x.erro_junta.empty()) return false;
    ResultadoJunta resultado;
    const bool ok = TerminaJuncao(*x.juncao, resultado, x.erro_junta);
    x.juncao.reset();
    std::unique_ptr<ArquivoPdf> pdf = std::move(x.pdf);
    if (!ok && !pdf->falhou) {
        AbandonaPdf(*pdf);
        return false;
    }
    // A failed write is named by FechaPdf, which drops the file.
    return FechaPdf(*pdf, x.erro_junta);
}

// Until every worker ended, starting the ranges that wait; the run's
// progress meanwhile.
void Espera(const Opcoes &o, Execucao &x) {
    const Contagem &c = x.contagem;
    const bool mostrar = !o.quieto && c.lados > 0;
    Progresso progresso;
    IniciaProgresso(progresso, isatty(2) != 0, static_cast<long long>(c.tamanho), Relogio::now());
    auto mostra = [&](bool fim) {
        if (!mostrar) return;
        long lados = 0;
        for (size_t k = 0; k < x.ts.size(); ++k)
            lados += __atomic_load_n(&x.quadro->feitos[k], __ATOMIC_RELAXED);
        // The share of the stream is that of its sides drawn.
        const auto lidos = static_cast<long long>(static_cast<double>(c.tamanho) * lados / c.lados);
        const std::string t = fim ? FimProgresso(progresso)
                                  : AvancaProgresso(progresso, lidos, lados, Relogio::now());
        if (t.empty()) return;
        std::fputs(t.c_str(), stderr);
        std::fflush(stderr);
    };
    JuntaProntas(o, x);
    for (Inicia(o, x); x.vivos > 0; Inicia(o, x)) {
        int status;
        // With progress to show, the workers are looked at every tenth of a
        // second while none has ended.
        const pid_t pid = ::waitpid(-1, &status, mostrar ? WNOHANG : 0);
        if (pid == 0) {
            mostra(false);
            ::usleep(100 * 1000);
            continue;
        }
        if (pid < 0) {
            if (errno == EINTR) continue;
            break;
        }
        Terminou(x, pid, status);
        JuntaProntas(o, x);
    }
    mostra(true);
}

// The workers' reports in the stream's order, up to the first failure: their
// warnings replayed, their counts added, their documents into the records
// of their parts; then the parts joined and the summary. Returns the exit
// status.
int Recolhe(const Opcoes &o, Execucao &x) {
    std::vector<Trabalhador> &ts = x.ts;
    if (!x.falhou) x.falha = ts.size();
    Totais totais;
    totais.documentos = x.contagem.documentos;
    long controles = 0, excedentes = 0;
    bool sobra = false;
    std::string indice;
    for (size_t k = 0; k < ts.size() && k <= x.falha; ++k) {
        const bool lido = Relatado(ts[k]);
        const FimDaParte &f = ts[k].fim;
        if (lido) ReproduzAvisos(ts[k].avisos);
        if (k == x.falha) {
            if (!x.erro.empty()) break;
            const RegistroParte &r = ts[k].parte.registro;
            const std::string paginas =
                std::to_string(r.primeiro_lado) + " a " + std::to_string(r.ultimo_lado);
            if (lido && !f.erro.empty()) {
                x.erro = f.erro;
            } else if (WIFSIGNALED(ts[k].status)) {
                x.erro = "Erro: o processo de desenho das paginas " + paginas +
                         " terminou pelo sinal " + std::to_string(WTERMSIG(ts[k].status));
            } else {
                x.erro = "Erro: o processo de desenho das paginas " + paginas + " falhou";
            }
            break;
        }
        if (!lido) {
            x.erro = "Erro: o relato de um processo de desenho nao pode ser lido";
            x.falha = k;
            break;
        }
        totais.lados += f.lados;
        totais.arquivos += f.arquivos;
        indice += f.indice;
        controles += f.controles;
        excedentes += f.excedentes;
        // What follows the last side is for the range that holds the
        // stream's end.
        if (ts[k].parte.de <= x.contagem.lados) sobra = f.sobra;
    }
    if (x.falha == ts.size()) AvisosDoFluxo(controles, excedentes, sobra);
    if (x.falha == ts.size() && !o.saida.empty()) {
        JuntaProntas(o, x);
        if (x.erro_junta.empty() && x.juntadas < ts.size())
            x.erro_junta = "Erro: o relato de um processo de desenho nao pode ser lido";
        if (!TerminaJunta(x)) {
            x.erro = x.erro_junta;
            x.falha = 0;
        }
    }
    // The index only once every file is there.
    if (x.falha == ts.size() && !o.por_chave.empty() && !GravaIndice(o.indice, indice, x.erro))
        x.falha = 0;
    if (x.falha < ts.size()) {
        Diz(x.erro);
        return 255;
    }
    if (!o.quieto) {
        AvisaPaginasPng(totais, o);
        EscreveAvisosContados();
        Diz(LinhaResumo(totais, TotalAvisos(), o));
    }
    return 0;
}

}  // namespace

int NucleosDisponiveis() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
    return std::max(1, CPU_COUNT(&cpus));
}

int DesenhaEmProcessos(Opcoes &o, Entrada &entrada) {
    Execucao x;
    switch (Planeja(o, entrada, x)) {
        case Plano::UmProcesso:
            return DesenhaFluxo(o, entrada, nullptr, nullptr);
        case Plano::Falhou:
            Diz(x.erro);
            return 255;
        case Plano::Processos:
            break;
    }
    if (!Conta(o, entrada, x)) {
        Diz(x.erro);
        return 255;
    }
    if (x.ts.empty()) {
        // One range: the stream is drawn here, read again from its start.
        if (::lseek(x.fd, x.contagem.inicio, SEEK_SET) != x.contagem.inicio) {
            Diz("Erro na leitura do arquivo [" + entrada.nome + "]");
            return 255;
        }
        AbreLeitor(*entrada.leitor, x.fd, true);
        x.fd = -1;
        return DesenhaFluxo(o, entrada, nullptr, nullptr);
    }
    Espera(o, x);
    return Recolhe(o, x);
}
