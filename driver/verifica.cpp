#include "driver/verifica.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/leitor.h"
#include "driver/spool.h"
#include "driver/temporario.h"
#include "interp/int.h"
#include "interp/verificacao.h"
#include "output/saida.h"

namespace {

void Erro(const std::string &texto) {
    std::fwrite(texto.data(), 1, texto.size(), stderr);
}

// The spool's own bytes, for its character set: a regular file is read
// again whole, through the buffered reader (a failed read told apart from the
// end of the file). Standard input, a pipe or a device can be read only once,
// by the splitting: their page files are looked at instead (`por_paginas`;
// without a place: their lines are not quite the spool's).
int VerificaSpool(const char *nome, bool utf8, std::vector<Achado> &achados, bool &por_paginas) {
    por_paginas = true;
    // Opening a named pipe would take it from the splitting, or wait for a
    // writer: only a regular file is opened here.
    struct stat st;
    if (std::string_view(nome) == "-" || ::stat(nome, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    const int fd = ::open(nome, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;  // said when the spool is opened to be split
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return 0;
    }
    por_paginas = false;
    // A reader of its own, for this read alone.
    const auto leitor = std::make_unique_for_overwrite<Leitor>();
    AbreLeitor(*leitor, fd, true);
    Codificacao c;
    c.caracteres = utf8;
    Leitura r;
    while ((r = EncheLeitor(*leitor)) == Leitura::Dados)
        VarreCodificacao(c, JanelaLeitor(*leitor), false);
    FechaLeitor(*leitor);
    if (r == Leitura::Erro) {
        Erro(std::string("Erro na leitura do arquivo [") + nome + "]\n");
        return -1;
    }
    VarreCodificacao(c, "", true);
    ConcluiCodificacao(c, nome, utf8, achados, true);
    return 0;
}

// The bytes of an unlinked page file, from its start, piece by piece. False
// when a read failed.
bool VarrePagina(int fd, Codificacao &c) {
    char buf[1 << 16];
    off_t pos = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, pos);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        VarreCodificacao(c, std::string_view(buf, static_cast<size_t>(n)), false);
        pos += n;
    }
}

// Every job of the spool, split as a conversion splits it, into page files
// that live only as long as their descriptors; those of `formato` checked.
// With four format files (`formatos`) a job of another one is loaded all the
// same, without a check, for the mark it leaves to the next job's load.
int PercorreSpool(Verificacao &v, Interpretador &in, AjustesPagina &ajustes, const char *formato,
                  const std::vector<const char *> &formatos, const char *nome, bool utf8,
                  bool por_paginas, Resumo &resumo, std::vector<Achado> &achados) {
    std::string msg;
    if (AbreSpool(nome, msg) != 0) {
        Erro(msg);
        return -1;
    }
    Codificacao lido;  // the spool as split, for its character set
    int pendente_ini = 0, pendente_fim = 0;
    for (int job = 1;; ++job) {
        FaixaDeMarcas faixa{pendente_ini, pendente_fim};
        std::string pagina;
        const int fd = CriaArquivoAnonimo(pagina);
        const int escrita = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        std::FILE *f = escrita < 0 ? nullptr : ::fdopen(escrita, "wb");
        if (f == nullptr) {
            if (escrita >= 0) ::close(escrita);
            if (fd >= 0) ::close(fd);
            Erro("Erro na criacao do arquivo temporario [" + pagina + "]\n");
            FechaSpool();
            return -1;
        }
        Divisao d;
        int r = DivideJob(f, false, faixa.inicio, faixa.fim, d);
        DefineFaixaDeMarcas(in, faixa);
        if (std::fclose(f) != 0 && r == 0) r = -1;
        if (r != 0) {
            Erro(MensagemDeDivideJob(r, nome, pagina));
            ::close(fd);
            FechaSpool();
            return -1;
        }
        pendente_ini = d.pendente_ini;
        pendente_fim = d.pendente_fim;
        const bool ultimo = !d.registro_job || SpoolNoFim();
        std::string falha;
        if (por_paginas && !VarrePagina(fd, lido))
            falha = "Erro na leitura do arquivo [" + pagina + "]\n";
        const char *do_job =
            formatos.size() == 4 ? formatos[static_cast<size_t>(FormatoDoJob(d))] : formato;
        if (falha.empty() && std::string_view(do_job) != formato) {
            InicializaInterp(in, ajustes, do_job, "/dev/null", falha);
            FinalizaInterp(in);
            falha.clear();
        } else if (!falha.empty() || VerificaJob(v, in, ajustes, formato, pagina.c_str(), fd, job,
                                                 resumo, falha) != 0) {
            Erro(falha);
            ::close(fd);
            FechaSpool();
            return -1;
        }
        ::close(fd);
        if (ultimo) break;
    }
    FechaSpool();
    if (por_paginas) {
        VarreCodificacao(lido, "", true);
        ConcluiCodificacao(lido, nome, utf8, achados, false);
    }
    return 0;
}

std::string Plural(long n, const char *um, const char *varios) {
    return std::to_string(n) + " " + (n == 1 ? um : varios);
}

}  // namespace

int VerificaArquivos(const std::vector<const char *> &formatos, const char *spool, bool utf8,
                     std::vector<Achado> &achados, Resumo &resumo,
                     std::vector<std::pair<const char *, size_t>> &por_formato) {
    std::vector<Achado> do_spool;
    bool spool_visto = false;
    // The check's own interpreter, for every job of every format file, and
    // what its loads set, as a conversion's loads set it from the start of
    // the run: every format file's pass sees the paper the loads before it
    // left.
    Interpretador in;
    AjustesPagina ajustes;
    LeFormatoEmUtf8(in, utf8);
    for (size_t k = 0; k < formatos.size(); ++k) {
        const char *formato = formatos[k];
        if (std::find_if(formatos.begin(), formatos.begin() + static_cast<long>(k),
                         [&](const char *f) { return std::string_view(f) == formato; }) !=
            formatos.begin() + static_cast<long>(k))
            continue;
        Verificacao v;
        std::vector<Achado> deste;
        std::string msg;
        // The load of the whole format reads the settings of every mark; the
        // jobs' loads start from what the conversion's would find.
        AjustesPagina do_formato_todo = ajustes;
        if (VerificaFormato(v, do_formato_todo, formato, utf8, deste, msg) != 0) {
            if (!msg.ends_with('\n')) msg += '\n';
            Erro(msg);
            return -1;
        }
        if (spool != nullptr) {
            // The spool's own bytes are looked at once, in the first pass.
            bool por_paginas = !spool_visto;
            if ((!spool_visto && VerificaSpool(spool, utf8, do_spool, por_paginas) != 0) ||
                PercorreSpool(v, in, ajustes, formato, formatos, spool, utf8,
                              por_paginas && !spool_visto, resumo, do_spool) != 0) {
                ConcluiVerificacao(v, false, deste);
                return -1;
            }
            spool_visto = true;
        }
        ConcluiVerificacao(v, spool != nullptr, deste);
        // In line order.
        std::stable_sort(deste.begin(), deste.end(), [&](const Achado &a, const Achado &b) {
            if (a.linha != b.linha) return a.linha < b.linha;
            return a.coluna < b.coluna;
        });
        por_formato.emplace_back(formato, deste.size());
        std::move(deste.begin(), deste.end(), std::back_inserter(achados));
    }
    std::stable_sort(do_spool.begin(), do_spool.end(), [&](const Achado &a, const Achado &b) {
        if (a.linha != b.linha) return a.linha < b.linha;
        return a.coluna < b.coluna;
    });
    std::move(do_spool.begin(), do_spool.end(), std::back_inserter(achados));
    return 0;
}

int VerificaArquivos(const char *formato, const char *spool, bool utf8,
                     std::vector<Achado> &achados, Resumo &resumo) {
    std::vector<std::pair<const char *, size_t>> por_formato;
    return VerificaArquivos({formato}, spool, utf8, achados, resumo, por_formato);
}

int ExecutaVerificacao(const Opcoes &opcoes, Saida &saida) {
    const int n = static_cast<int>(opcoes.argumentos.size()) - 1;
    if (n != 1 && n != 2 && n != 5) {
        Erro(TextoUsoVerifica());
        return 255;
    }
    std::vector<const char *> formatos(opcoes.argumentos.begin() + 1,
                                       opcoes.argumentos.begin() + (n == 5 ? 5 : 2));
    const char *spool = n >= 2 ? opcoes.argumentos[static_cast<size_t>(n)] : nullptr;
    std::vector<Achado> achados;
    Resumo resumo;
    std::vector<std::pair<const char *, size_t>> por_formato;
    if (VerificaArquivos(formatos, spool, opcoes.utf8, achados, resumo, por_formato) != 0)
        return 255;

    std::string texto;
    for (const Achado &a : achados) {
        texto += a.arquivo;
        if (a.linha > 0) {
            texto += ':';
            texto += std::to_string(a.linha);
            texto += ':';
            texto += std::to_string(a.coluna);
        }
        texto += a.erro ? ": erro: " : ": aviso: ";
        texto += a.texto + "\n";
    }
    if (spool != nullptr)
        texto += std::string(spool) + ": " + Plural(resumo.jobs, "job", "jobs") + ", " +
                 Plural(resumo.paginas, "pagina", "paginas") + ", " +
                 Plural(resumo.lados, "lado", "lados") + ", " +
                 Plural(resumo.objetos, "objeto desenhado", "objetos desenhados") + "\n";
    // A line for each format file; the first counts the spool's own findings
    // too, as the one line of a single format file does.
    long erros = 0, avisos = 0;
    size_t inicio = 0;
    for (size_t k = 0; k < por_formato.size(); ++k) {
        const size_t fim =
            k + 1 < por_formato.size() ? inicio + por_formato[k].second : achados.size();
        long e = 0, w = 0;
        for (size_t i = inicio; i < fim; ++i)
            ++(achados[i].erro ? e : w);
        erros += e;
        avisos += w;
        texto += std::string(por_formato[k].first) + ": " + Plural(e, "erro", "erros") + ", " +
                 Plural(w, "aviso", "avisos") + "\n";
        inicio = fim;
    }
    // Written out at the end of the run, which reports a failed write.
    EscreveSaida(saida, texto);
    return erros > 0 ? 255 : avisos > 0 ? 1 : 0;
}
