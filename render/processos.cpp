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
#include <cstdio>
#include <string>
#include <vector>

#include "base/escrita.h"
#include "render/contagem.h"
#include "render/desenho/avisos.h"
#include "render/desenho/fontes.h"
#include "render/fluxo.h"
#include "render/pdf/arquivo_pdf.h"
#include "render/pdf/junta.h"
#include "render/progresso.h"
#include "render/resumo.h"

namespace {

// Each part carries its own font subsets and images (some 200 KiB for a
// bill with a logo): with every core used by default, a worker draws this
// many sides at least, so that the joined PDF is a few percent larger at
// most. --jobs N given by the user is taken as it is (one side a worker at
// the least).
constexpr long kLadosPorProcesso = 1000;
// Below this size a stream of bills holds fewer than 2,000 sides.
constexpr long kBytesParaContar = 8L << 20;

struct Trabalhador {
    ParteDoFluxo parte;
    int relato = -1;  // the worker's report (see Relato)
    pid_t pid = -1;
    int status = 0;
    bool terminou = false;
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
           (f.sobra ? "1" : "0") + "\n" + f.erro + "\n" + (documentos.empty() ? "-" : documentos) +
           "\n" + AvisosGravados();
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
    if (std::sscanf(r.c_str(), "%ld %ld %ld %ld %d", &f.lados, &f.arquivos, &f.controles,
                    &f.excedentes, &sobra) != 5)
        return false;
    f.sobra = sobra != 0;
    f.erro = r.substr(l1 + 1, l2 - l1 - 1);
    if (!LeDocumentos(r.substr(l2 + 1, l3 - l2 - 1), f.documentos)) return false;
    avisos = r.substr(l3 + 1);
    return true;
}

// The worker's life, in the forked process: it never returns.
[[noreturn]] void Trabalha(const Opcoes &o, int entrada_fd, off_t inicio, const Trabalhador &t,
                           pid_t pai) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != pai) ::_exit(255);
    FimDaParte fim;
    // A descriptor of its own on the stream: the offset is not shared.
    int fd = ::open(("/proc/self/fd/" + std::to_string(entrada_fd)).c_str(), O_RDONLY | O_CLOEXEC);
    int status = 255;
    if (fd >= 0 && ::lseek(fd, inicio, SEEK_SET) != inicio) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        fim.erro = "Erro na leitura do arquivo [" + o.entrada + "]";
    } else {
        Entrada e;
        e.nome = o.entrada;
        AbreLeitor(*e.leitor, fd, true);
        GravaAvisos();
        status = DesenhaFluxo(o, e, &t.parte, &fim);
        FechaEntrada(e);
    }
    const std::string r = Relato(fim);
    if (!EscreveTudo(t.relato, r.data(), r.size())) status = 255;
    // The faces and the libraries' process-wide state go back as at the end
    // of a single run, so that a leak checker following the worker sees
    // only leaks.
    LiberaFaces();
    LiberaBibliotecas();
    ::_exit(status);
}

// Where the ranges are cut: equal numbers of sides, or, when every document
// has a file of its own, at the document starting nearest past each cut.
std::vector<long> Cortes(const Contagem &c, int n, bool por_documento) {
    std::vector<long> cortes{0};
    for (int k = 1; k < n; ++k) {
        long corte = FaixaDaParte(c.lados, k, n).ate;
        if (por_documento) {
            auto it = std::lower_bound(c.inicios.begin(), c.inicios.end(), corte);
            corte = it == c.inicios.end() ? c.lados : *it;
        }
        if (corte > cortes.back() && corte < c.lados) cortes.push_back(corte);
    }
    cortes.push_back(c.lados);
    return cortes;
}

void EncerraDepois(std::vector<Trabalhador> &ts, size_t k) {
    for (size_t i = k + 1; i < ts.size(); ++i)
        if (!ts[i].terminou && ts[i].pid > 0) ::kill(ts[i].pid, SIGKILL);
}

// The parts, in order, into the target, with the records the run kept.
bool JuntaPartes(const Opcoes &o, const std::vector<Trabalhador> &ts, std::string &erro) {
    if (SaidaEhAEntrada(o, o.saida, erro)) return false;
    ArquivoPdf pdf;
    if (!AbreArquivoPdf(pdf, o.saida, erro)) return false;
    std::vector<ParteParaJuntar> partes;
    for (const auto &t : ts)
        partes.push_back(
            {"parte " + std::to_string(t.parte.registro.k), t.parte.descritor, &t.parte.registro});
    OpcoesJunta oj;
    oj.info.titulo = TituloDoPdf(o.saida);
    ResultadoJunta resultado;
    const bool ok = Junta(
        partes, oj, [&pdf](std::string_view b) { return EscreveArquivoPdf(pdf, b); }, resultado,
        erro);
    if (!ok && !pdf.falhou) {
        AbandonaPdf(pdf);
        return false;
    }
    return FechaPdf(pdf, erro);
}

// A run in worker processes, from its plan to its end.
struct Execucao {
    Contagem contagem;
    std::vector<Trabalhador> ts;
    std::string erro;  // the run's message, once it fails
    size_t falha = 0;  // the first range, in the stream's order, that failed (ts.size(): none)
    long *feitos = nullptr;  // the sides each worker drew, in memory shared with it
    size_t tamanho_feitos = 0;

    ~Execucao() {
        if (feitos != nullptr) ::munmap(feitos, tamanho_feitos);
        for (auto &t : ts) {
            if (t.parte.descritor >= 0) ::close(t.parte.descritor);
            if (t.relato >= 0) ::close(t.relato);
        }
    }
};

enum class Plano { UmProcesso, Processos, Falhou };

// The plan: the stream counted and cut into ranges, a part file and a
// report for each worker. A stream too short to gain from several processes
// is one process's.
Plano Planeja(const Opcoes &o, Entrada &entrada, Execucao &x) {
    const int pedidos = o.jobs > 0 ? o.jobs : NucleosDisponiveis();
    // A file too short for two workers of the default is drawn as it is
    // read, without counting it first.
    if (pedidos <= 1 || (o.jobs == 0 && o.entrada_arquivo && o.tamanho_entrada < kBytesParaContar))
        return Plano::UmProcesso;
    if (!o.entrada_arquivo) {
        // Without room for a copy of standard input, one process draws it
        // as it comes.
        std::string sem_copia;
        const int teste = ArquivoDeParte(PastaDaParte("-"), sem_copia);
        if (teste < 0) return Plano::UmProcesso;
        ::close(teste);
    }
    Contagem &c = x.contagem;
    if (!ContaParaReler(entrada, o.entrada_arquivo, !o.por_job.empty(), c, x.erro))
        return Plano::Falhou;
    const long n = std::min<long>(pedidos, o.jobs > 0 ? c.lados : c.lados / kLadosPorProcesso);
    if (n <= 1) return Plano::UmProcesso;

    const std::vector<long> cortes = Cortes(c, static_cast<int>(n), !o.por_job.empty());
    x.ts.resize(cortes.size() - 1);
    x.falha = x.ts.size();
    const int total = static_cast<int>(x.ts.size());
    for (int k = 0; k < total; ++k) {
        ParteDoFluxo &p = x.ts[k].parte;
        p.de = cortes[k];
        p.ultima = k + 1 == total;
        p.ate = p.ultima ? LONG_MAX : cortes[k + 1];
        p.trabalhador = true;
        p.registro.k = k + 1;
        p.registro.n = total;
        p.registro.primeiro_lado = cortes[k] + 1;
        p.registro.ultimo_lado = cortes[k + 1];
        p.registro.total_lados = c.lados;
        p.registro.tamanho_fluxo = c.tamanho;
        p.registro.md5_fluxo = c.md5;
        if (!o.saida.empty()) {
            p.descritor = ArquivoDeParte(PastaDaParte(o.saida), x.erro);
            if (p.descritor < 0) return Plano::Falhou;
        }
        x.ts[k].relato = ::memfd_create("folimar-relato", MFD_CLOEXEC);
        if (x.ts[k].relato < 0) {
            x.erro = "Erro na criacao de um arquivo temporario";
            return Plano::Falhou;
        }
    }
    // The sides each worker drew, counted where the run reads them for its
    // progress.
    x.tamanho_feitos = x.ts.size() * sizeof(long);
    void *memoria = o.quieto ? MAP_FAILED
                             : ::mmap(nullptr, x.tamanho_feitos, PROT_READ | PROT_WRITE,
                                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    x.feitos = memoria == MAP_FAILED ? nullptr : static_cast<long *>(memoria);
    for (size_t k = 0; x.feitos != nullptr && k < x.ts.size(); ++k)
        x.ts[k].parte.feitos = &x.feitos[k];
    return Plano::Processos;
}

// A worker forked for every range; the ranges after one that could not be
// started are of no use.
void Inicia(const Opcoes &o, const Entrada &entrada, Execucao &x) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pai = ::getpid();
    const int entrada_fd = entrada.leitor->fd;
    for (size_t k = 0; k < x.ts.size(); ++k) {
        const pid_t pid = ::fork();
        if (pid == 0) Trabalha(o, entrada_fd, x.contagem.inicio, x.ts[k], pai);
        if (pid < 0) {
            x.erro = "Erro: sem recursos para um processo de desenho";
            x.falha = k;
            EncerraDepois(x.ts, k);
            return;
        }
        x.ts[k].pid = pid;
    }
}

// Until every worker ended; the run's progress meanwhile. A worker that
// fails ends the ones after it.
void Espera(Execucao &x) {
    const Contagem &c = x.contagem;
    Progresso progresso;
    IniciaProgresso(progresso, isatty(2) != 0, static_cast<long long>(c.tamanho), Relogio::now());
    auto mostra = [&](bool fim) {
        if (x.feitos == nullptr || c.lados <= 0) return;
        long lados = 0;
        for (size_t k = 0; k < x.ts.size(); ++k)
            lados += __atomic_load_n(&x.feitos[k], __ATOMIC_RELAXED);
        // The share of the stream is that of its sides drawn.
        const auto lidos = static_cast<long long>(static_cast<double>(c.tamanho) * lados / c.lados);
        const std::string t = fim ? FimProgresso(progresso)
                                  : AvancaProgresso(progresso, lidos, lados, Relogio::now());
        if (t.empty()) return;
        std::fputs(t.c_str(), stderr);
        std::fflush(stderr);
    };
    std::vector<Trabalhador> &ts = x.ts;
    for (size_t restantes = std::count_if(ts.begin(), ts.end(), [](auto &t) { return t.pid > 0; });
         restantes > 0;) {
        int status;
        // With progress to show, the workers are looked at every tenth of a
        // second while none has ended.
        const pid_t pid = ::waitpid(-1, &status, x.feitos != nullptr ? WNOHANG : 0);
        if (pid == 0) {
            mostra(false);
            ::usleep(100 * 1000);
            continue;
        }
        if (pid < 0) {
            if (errno == EINTR) continue;
            break;
        }
        auto it = std::find_if(ts.begin(), ts.end(), [pid](auto &t) { return t.pid == pid; });
        if (it == ts.end()) continue;
        it->terminou = true;
        it->status = status;
        --restantes;
        const size_t k = static_cast<size_t>(it - ts.begin());
        if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) && k < x.falha) {
            // Later ranges are of no use; an earlier one's fault, if it has
            // one, is the run's message.
            x.falha = k;
            EncerraDepois(ts, k);
        }
    }
    mostra(true);
}

// The workers' reports in the stream's order, up to the first failure: their
// warnings replayed, their counts added, their documents into the records
// of their parts; then the parts joined and the summary. Returns the exit
// status.
int Recolhe(const Opcoes &o, Execucao &x) {
    std::vector<Trabalhador> &ts = x.ts;
    Totais totais;
    totais.documentos = x.contagem.documentos;
    long controles = 0, excedentes = 0;
    bool sobra = false;
    for (size_t k = 0; k < ts.size() && k <= x.falha; ++k) {
        FimDaParte f;
        std::string avisos;
        const bool lido = ts[k].terminou && LeRelato(ts[k].relato, f, avisos);
        if (lido) ReproduzAvisos(avisos);
        if (k == x.falha) {
            if (!x.erro.empty()) break;
            const ParteDoFluxo &p = ts[k].parte;
            if (lido && !f.erro.empty()) {
                x.erro = f.erro;
            } else if (WIFSIGNALED(ts[k].status)) {
                x.erro = "Erro: o processo de desenho das paginas " + std::to_string(p.de + 1) +
                         " a " + std::to_string(p.registro.ultimo_lado) + " terminou pelo sinal " +
                         std::to_string(WTERMSIG(ts[k].status));
            } else {
                x.erro = "Erro: o processo de desenho das paginas " + std::to_string(p.de + 1) +
                         " a " + std::to_string(p.registro.ultimo_lado) + " falhou";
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
        controles += f.controles;
        excedentes += f.excedentes;
        sobra = f.sobra;
        ts[k].parte.registro.documentos = std::move(f.documentos);
    }
    if (x.falha == ts.size()) AvisosDoFluxo(controles, excedentes, sobra);
    if (x.falha == ts.size() && !o.saida.empty() && !JuntaPartes(o, ts, x.erro)) x.falha = 0;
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
    Inicia(o, entrada, x);
    Espera(x);
    return Recolhe(o, x);
}
