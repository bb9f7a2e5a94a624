#include "driver/folimar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>
#include <vector>

#include "base/descritores.h"
#include "base/diag.h"
#include "base/lugar.h"
#include "driver/diag.h"
#include "driver/opcoes.h"
#include "driver/spool.h"
#include "driver/temporario.h"
#include "driver/verifica.h"
#include "interp/int.h"
#include "interp/verificacao.h"
#include "output/imp.h"
#include "output/saida.h"
#include "page/chave.h"

namespace {

// The state of one run, owned by ExecutaFolimar and taken by every step of
// the run, so that each run starts afresh: the command line, the output
// stream and the page writer, the page file of the job at hand, the output's
// redirection, the interpreter that reads the jobs' pages, and what --utf8
// and --strict say at the end.
struct Execucao {
    // The documents' stream, and the writer that fills it, its page settings
    // kept from job to job as the loads leave them.
    Saida saida;
    Escritor escritor{saida};

    // The command line after the skip-first-line reduction.
    int num_args = 0;
    char **args = nullptr;
    bool pula_primeira = false;
    bool saida_em_arquivo = false;  // three-argument form: the third argument names the output
    bool saida_redirecionada = false;

    // The loader's message buffer; the page interpreters write into it too,
    // and nothing they leave there is shown.
    std::string msg;

    // The page file of the job being run, unlinked as soon as it was made:
    // its descriptor, or -1, and the name it was made under, for messages
    // and trace lines.
    int pagina_fd = -1;
    std::string nome_pagina;

    bool utf8 = false;        // --utf8
    std::string chave;        // --chave: the variable naming each page's bill
    bool avisa_utf8 = false;  // what --utf8 changed is said at the end (not by --check)

    // --strict: the check mode's findings, of the format files and of every
    // job's pages, said as warnings while the documents are written as
    // usual, and the run's status 1.
    bool estrito = false;
    long avisos_estritos = 0;
    std::vector<Achado> achados_do_job;
    std::set<std::string> ja_ditos;  // a format file's findings are said once for the run
    // With --utf8 too: where each page of the job's document begins in the
    // page file, the page (side) it starts on and its bill, for the lines
    // that the decoding changed (Divisao::utf8).
    struct PaginaDoJob {
        long inicio = 0;
        long pagina = 0;
        std::string conta;
    };
    std::vector<PaginaDoJob> paginas_do_job;

    Interpretador interp;
};

void Erro(const std::string &texto) {
    Mensagem(texto);
}

// The page file has no name on disk any more: closing its descriptor is all
// it takes to remove it.
void ApagaPagina(Execucao &e) {
    if (e.pagina_fd >= 0) ::close(e.pagina_fd);
    e.pagina_fd = -1;
    e.nome_pagina.clear();
}

// The stream of the run under way, or null: the few failures that stop the
// process on the spot (memory exhausted) still leave on the output what was
// written, through an exit handler, which takes no argument. The one
// file-scope variable of the run, set while ExecutaFolimar runs.
Saida *saida_em_curso = nullptr;

void EncerraAbruptamente() {
    if (saida_em_curso != nullptr) DescarregaSaida(*saida_em_curso);
}

struct SaidaEmCurso {
    explicit SaidaEmCurso(Saida &s) { saida_em_curso = &s; }
    ~SaidaEmCurso() { saida_em_curso = nullptr; }
    SaidaEmCurso(const SaidaEmCurso &) = delete;
    SaidaEmCurso &operator=(const SaidaEmCurso &) = delete;
};

// The check of the job's pages, run before the job's own load: with nothing
// of the check in the trace lines or the log.
void VerificaPaginasEstrito(Execucao &e, const char *formato, int job) {
    e.achados_do_job.clear();
    if (!e.estrito) return;
    // The check reads the format file on its own: a pipe read by it would be
    // gone for the job's load. Such a run is not checked, and says so once.
    struct stat st;
    if (::stat(formato, &st) != 0) return;  // the job's load says it
    if (!S_ISREG(st.st_mode)) {
        if (e.ja_ditos.insert(std::string("\x01") + formato).second) {
            ++e.avisos_estritos;
            Erro(std::string("Aviso: --strict: o formato [") + formato +
                 "] nao e um arquivo comum; as paginas nao sao verificadas (" +
                 NomeDoLugar({job, 0}) + ")\n");
        }
        return;
    }
    const DestinoDiag antes = DefineDestinoDiag(DestinoDiag{});
    DestinoDiag calado;
    calado.mensagem = antes.mensagem;
    DefineDestinoDiag(calado);
    VerificaPaginasDoJob(e.interp, e.escritor.ajustes, formato, e.nome_pagina.c_str(), e.pagina_fd,
                         job, e.utf8, e.achados_do_job, e.chave);
    DefineDestinoDiag(antes);
}

// Said after the job's document, each finding on a line of its own: a
// page's names its job and page, and one of the format file is said for the
// first job that uses the format.
void AvisaPaginasEstrito(Execucao &e) {
    for (const Achado &a : e.achados_do_job) {
        std::string lugar = a.arquivo;
        if (a.linha > 0) {
            lugar += ':';
            lugar += std::to_string(a.linha);
            lugar += ':';
            lugar += std::to_string(a.coluna);
        }
        if (a.alcance == Achado::Alcance::Formato && !e.ja_ditos.insert(lugar + a.texto).second)
            continue;
        ++e.avisos_estritos;
        Erro("Aviso: " + lugar + ": " + a.texto + "\n");
    }
    e.achados_do_job.clear();
}

// --strict with --utf8: each page of the job whose spool text had characters
// replaced (or bytes kept that are no UTF-8) is named once for each, with the
// spool's line of the first, after the job's other findings.
void AvisaUtf8DoJob(Execucao &e, int job, const Divisao &d) {
    const auto &paginas = e.paginas_do_job;
    size_t i = 0;
    for (size_t p = 0; p < paginas.size() && i < d.utf8.size(); ++p) {
        // A page runs up to where the next begins; the last, to the end.
        const bool ultima = p + 1 == paginas.size();
        long linha_troca = 0, linha_inv = 0;
        unsigned long trocados = 0, invalidos = 0;
        for (; i < d.utf8.size() && (ultima || d.utf8[i].posicao < paginas[p + 1].inicio); ++i) {
            const TrechoUtf8 &t = d.utf8[i];
            if (trocados == 0) linha_troca = t.linha;
            if (invalidos == 0) linha_inv = t.linha;
            trocados += t.trocados;
            invalidos += t.invalidos;
        }
        const std::string onde = "Aviso: " + std::string(e.args[1]) + ":";
        const std::string lugar =
            " (" +
            NomeDoLugar({job, paginas[p].pagina, e.chave.empty() ? nullptr : &paginas[p].conta}) +
            "): ";
        if (trocados > 0) {
            ++e.avisos_estritos;
            Erro(onde + std::to_string(linha_troca) + ": " + std::to_string(trocados) +
                 (trocados == 1 ? " caractere sem equivalente" : " caracteres sem equivalente") +
                 " em ISO-8859-1 com --utf8" + lugar + (trocados == 1 ? "sai" : "saem") +
                 " como ?\n");
        }
        if (invalidos > 0) {
            ++e.avisos_estritos;
            Erro(onde + std::to_string(linha_inv) + ": " + std::to_string(invalidos) +
                 (invalidos == 1 ? " byte que nao forma" : " bytes que nao formam") +
                 " UTF-8 com --utf8" + lugar +
                 (invalidos == 1 ? "fica como esta" : "ficam como estao") + "\n");
        }
    }
}

// --utf8: one warning for what had to change, over the spool and every
// format file read. Whether there was one: with --strict, a text changed on
// its way is a warning like the others and ends the run with 1.
bool AvisaUtf8(const Execucao &e) {
    if (!e.avisa_utf8) return false;
    utf2iso_conta spool = ContaUtf8DoSpool();
    utf2iso_conta formatos = ContaUtf8DosFormatos(e.interp);
    const unsigned long trocados = spool.trocados + formatos.trocados;
    const unsigned long invalidos = spool.invalidos + formatos.invalidos;
    if (trocados > 0)
        Erro("Aviso: --utf8: " + std::to_string(trocados) +
             " caracteres sem equivalente em ISO-8859-1 viraram ?\n");
    if (invalidos > 0)
        Erro("Aviso: --utf8: " + std::to_string(invalidos) +
             " bytes que nao formam UTF-8 ficaram como estavam\n");
    return trocados > 0 || invalidos > 0;
}

// Every exit goes through here: everything written reaches the output, and
// nothing of the run is left open or on disk.
int Encerra(Execucao &e, int status) {
    if (AvisaUtf8(e) && e.estrito && status == 0) status = 1;
    // Closing the output file is its last write: some file systems report a
    // failed write only then.
    const int gravou = e.saida_redirecionada ? FechaSaida(e.saida) : DescarregaSaida(e.saida);
    if (gravou != 0) {
        Erro("Erro na gravacao da saida\n");
        status = 255;
    }
    e.saida_redirecionada = false;
    FinalizaInterp(e.interp);
    ApagaPagina(e);
    FechaSpool();
    FechaLogDbg();
    return status;
}

// An output named like a PDF is a user who expects one.
bool NomeDePdf(std::string_view nome) {
    if (nome.size() < 4) return false;
    std::string fim(nome.substr(nome.size() - 4));
    for (char &c : fim)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return fim == ".pdf";
}

void EscreveUso() {
    Erro(TextoUso());
}

// The page file is written through a stdio stream of its own and read back
// by the interpreter through `pagina_fd`.
int CriaArquivoPagina(Execucao &e, std::FILE *&pagina) {
    e.pagina_fd = CriaArquivoAnonimo(e.nome_pagina);
    const int escrita = e.pagina_fd < 0 ? -1 : ::fcntl(e.pagina_fd, F_DUPFD_CLOEXEC, 0);
    pagina = escrita < 0 ? nullptr : ::fdopen(escrita, "wb");
    // The whole spool passes through this file: large writes, not one
    // system call per 4 KiB.
    if (pagina != nullptr) std::setvbuf(pagina, nullptr, _IOFBF, 1 << 16);
    if (pagina == nullptr) {
        if (escrita >= 0) ::close(escrita);
        Erro("Erro na criacao do arquivo temporario [" + e.nome_pagina + "]\n");
        ApagaPagina(e);
        return -1;
    }
    return 0;
}

int DivideJobNaPagina(Execucao &e, std::FILE *pagina, Divisao &d) {
    // The run's first job record sets the range of the job being split.
    FaixaDeMarcas faixa = Faixa(e.interp);
    int r = DivideJob(pagina, e.pula_primeira, faixa.inicio, faixa.fim, d);
    DefineFaixaDeMarcas(e.interp, faixa);
    if (std::fclose(pagina) != 0 && r == 0) r = -1;
    if (r != 0) Erro(MensagemDeDivideJob(r, e.args[1], e.nome_pagina));
    return r;
}

// Five arguments: the job's longest line and whether it is a numbered report
// pick one of four format files. Any other form uses the second argument.
const char *EscolheFormato(const Execucao &e, const Divisao &d) {
    if (e.num_args != 6) return e.args[2];
    const char *formato = e.args[2 + FormatoDoJob(d)];
    LogDbg("col=%d 246=%d\n", static_cast<int>(d.maior_linha), d.relatorio_numerado ? 1 : 0);
    return formato;
}

// The named output file is created once, before the first document, and
// holds every job's document in order. It must not be the spool or the
// format file: emptying it would destroy the input before it is read.
int RedirecionaSaidaDoJob(Execucao &e, const char *formato) {
    if (!e.saida_em_arquivo || e.saida_redirecionada) return 0;
    Identidade entradas[2];
    size_t n = 0;
    if (OrigemDoSpool(entradas[n].dispositivo, entradas[n].inode)) ++n;
    struct stat st;
    if (::stat(formato, &st) == 0) entradas[n++] = {st.st_dev, st.st_ino};
    const char *saida = e.args[3];
    switch (RedirecionaSaida(e.saida, saida, entradas, n)) {
        case Redirecionamento::Feito:
            e.saida_redirecionada = true;
            return 0;
        case Redirecionamento::Entrada:
            Erro(std::string("Arquivo de saida igual a um de entrada [") + saida + "]\n");
            return -1;
        case Redirecionamento::EmUso:
            Erro(std::string("Arquivo de saida em uso [") + saida + "]\n");
            return -1;
        case Redirecionamento::Erro:
            break;
    }
    Erro(std::string("Erro na criacao do arquivo [") + saida + "]\n");
    return -1;
}

void SaltaPagina(Saida &saida) {
    EscreveSaida(saida, "<salta_pagina />\n");
}

// The fixed objects of one side of the current page: the front, or the back.
void DefineMacros(Interpretador &in, Escritor &esc, bool verso) {
    if (!verso && TemObjsff(in)) {
        DefineMargemVertical(esc.ajustes, 0);
        NovoGrupoDeObjetos(esc.ajustes);
        InterpretaFixFrente(in, esc);
    }
    if (verso && TemObjsfv(in)) {
        // An inverted back side is printed shifted down by 156 dots.
        if (VersoInvertido(in)) DefineMargemVertical(esc.ajustes, 156);
        NovoGrupoDeObjetos(esc.ajustes);
        InterpretaFixVerso(in, esc);
    }
}

// The lists of a side when they hold objects, each a group of its own.
void DesenhaListas(Interpretador &in, Escritor &esc, bool (*tem_fixos)(const Interpretador &),
                   void (*fixos)(Interpretador &, Escritor &),
                   bool (*tem_variaveis)(const Interpretador &),
                   void (*variaveis)(Interpretador &, Escritor &)) {
    if (tem_fixos(in)) {
        NovoGrupoDeObjetos(esc.ajustes);
        fixos(in, esc);
    }
    if (tem_variaveis(in)) {
        NovoGrupoDeObjetos(esc.ajustes);
        variaveis(in, esc);
    }
}

bool TemFixContinuacao(const Interpretador &in) {
    return in.carga.blocos.continuacao.fixos != nullptr;
}
bool TemVarContinuacao(const Interpretador &in) {
    return in.carga.blocos.continuacao.variaveis != nullptr;
}
bool TemFixFinal(const Interpretador &in) {
    return in.carga.blocos.final.fixos != nullptr;
}
bool TemVarFinal(const Interpretador &in) {
    return in.carga.blocos.final.variaveis != nullptr;
}

// One bill: a page of the page file, on its first side and on the
// continuation sides its table needs (interp/int.h: IniciaConta), each side
// followed by the back side when the format has one (on a continuation side
// only with CONTINUACAO VERSO; in duplex a blank back otherwise). With DUPLEX,
// a bill of a format with a table and no back side is made an even number of
// sides, so that every bill starts on the front of a sheet. Each side leaves
// the page buffer through ImprimePdf and is closed by a separator. Every
// object list is a group of objects of its own: the printer's font is not
// taken as known from one list to the next. The sides written; with
// `conta`, the bill's key (--chave) goes there too.
int ImprimePagina(Interpretador &in, Escritor &esc, const std::string &chave, std::string *conta) {
    const bool tem_verso = TemObjsfv(in) || TemObjsvv(in);
    int lados = 0;
    IniciaConta(in);
    for (int lado = 1;; ++lado) {
        if (lado == 1) {
            DefineMacros(in, esc, false);
            DefineMargemVertical(esc.ajustes, 0);
            if (TemObjsvf(in)) {
                NovoGrupoDeObjetos(esc.ajustes);
                InterpretaVarFrente(in, esc);
            }
            // --chave: the bill's key, before the lines of its first side;
            // its continuation sides are the bill's without one.
            if (!chave.empty()) {
                std::string valor = ChaveDoValor(ValorDaVariavel(in, chave));
                MarcaChave(esc, valor);
                if (conta != nullptr) *conta = std::move(valor);
            }
        } else {
            DefineMargemVertical(esc.ajustes, 0);
            DesenhaListas(in, esc, TemFixContinuacao, InterpretaFixContinuacao, TemVarContinuacao,
                          InterpretaVarContinuacao);
        }
        const bool ultimo = UltimoLadoDaConta(in);
        if (ultimo)
            DesenhaListas(in, esc, TemFixFinal, InterpretaFixFinal, TemVarFinal,
                          InterpretaVarFinal);
        const bool verso = tem_verso && (lado == 1 || in.carga.blocos.continuacao_com_verso);
        if (verso) {
            ImprimePdf(esc);
            SaltaPagina(esc.saida);
            ++lados;
            DefineMacros(in, esc, true);
            // The variable objects of the back keep the margin of its fixed
            // ones: shifted on an inverted back side only when it has fixed
            // objects.
            if (TemObjsvv(in)) {
                NovoGrupoDeObjetos(esc.ajustes);
                InterpretaVarVerso(in, esc);
            }
        }
        ImprimePdf(esc);
        SaltaPagina(esc.saida);
        ++lados;
        if (!verso && tem_verso && esc.ajustes.duplex) {
            SaltaPagina(esc.saida);
            ++lados;
        }
        if (ultimo) break;
        ProximoLadoDaConta(in);
    }
    if (esc.ajustes.duplex && !tem_verso && in.carga.blocos.tabela_na_frente && lados % 2 == 1) {
        SaltaPagina(esc.saida);
        ++lados;
    }
    return lados;
}

// 0, or -1 when reading the page file failed: the reader ends the pages
// there, and the document is left unfinished rather than closed as if whole.
// With `com_paginas`, where each page begins is kept (paginas_do_job).
int ImprimeDocumento(Execucao &e, bool com_paginas) {
    InicializaImp(e.escritor);
    Trace("teste8 [%s]\n", e.nome_pagina.c_str());
    DefineMargemVertical(e.escritor.ajustes, 0);
    // There is always a first page, even for an empty page file.
    long lados = 0;
    for (int r = PrimeiraPagina(e.interp); r == 0; r = ProximaPagina(e.interp)) {
        if (!com_paginas) {
            ImprimePagina(e.interp, e.escritor, e.chave, nullptr);
            continue;
        }
        Execucao::PaginaDoJob &p = e.paginas_do_job.emplace_back();
        p.inicio = InicioDaPagina(e.interp);
        p.pagina = lados + 1;
        lados += ImprimePagina(e.interp, e.escritor, e.chave, &p.conta);
    }
    if (ErroNaLeituraDosDados(e.interp) != 0) {
        Erro("Erro na leitura do arquivo [" + e.nome_pagina + "]\n");
        return -1;
    }
    EscreveSaida(e.saida, "</pdf>\n");
    return 0;
}

// --help and --version: the text on standard output, status 0 unless it
// cannot be written.
int Mostra(Execucao &e, const std::string &texto) {
    EscreveSaida(e.saida, texto);
    return Encerra(e, 0);
}

// The usual run, `argv` being the command line without its options.
//
// The trace lines "teste1" to "teste10" mark the steps of a run, in the order
// it passes them: a kept output of the trace, so they stay as they are.
int Converte(Execucao &e, int argc, char **argv) {
    Trace("teste1\n");
    if (argc < 3) {
        EscreveUso();
        return Encerra(e, 255);
    }
    Trace("teste2\n");
    // "1" as the only third argument is the skip-first-line option, not an
    // output file name.
    e.pula_primeira = argc == 4 && std::strcmp(argv[3], "1") == 0;
    e.num_args = e.pula_primeira ? 3 : argc;
    e.args = argv;
    e.saida_em_arquivo = e.num_args == 4;
    if (e.saida_em_arquivo && NomeDePdf(argv[3]))
        Erro(std::string("Aviso: [") + argv[3] +
             "]: folimar escreve a descricao de pagina (XML), nao o PDF; o PDF e feito pelo "
             "folimar-pdf: folimar <dados> <fmt> | folimar-pdf > " +
             argv[3] + "\n");
    Trace("teste3\n");
    Trace("teste4\n");
    AbreLogDbg();
    for (int i = 0; i < e.num_args; ++i)
        LogDbg("arg %d [%s]\n", i, argv[i]);

    // A closed standard input is held with /dev/null, which would read as
    // an empty spool.
    if (EstavaFechado(STDIN_FILENO) && std::strcmp(argv[1], "-") == 0) {
        Erro("Erro na abertura do arquivo [-]\n");
        return Encerra(e, 255);
    }
    if (AbreSpool(argv[1], e.msg) != 0) {
        Erro(e.msg);
        return Encerra(e, 255);
    }
    Trace("teste5\n");

    int pendente_ini = 0;
    int pendente_fim = 0;
    for (int job = 1;; ++job) {
        DefineFaixaDeMarcas(e.interp, {pendente_ini, pendente_fim});

        std::FILE *pagina = nullptr;
        if (CriaArquivoPagina(e, pagina) != 0) return Encerra(e, 255);
        Trace("teste6\n");
        Divisao d;
        if (DivideJobNaPagina(e, pagina, d) != 0) return Encerra(e, 255);
        pendente_ini = d.pendente_ini;
        pendente_fim = d.pendente_fim;
        // Without a job record this job is the last; with one, the run goes on
        // while input remains.
        bool ultimo_job = !d.registro_job || SpoolNoFim();
        if (!d.registro_job) FechaSpool();

        const char *formato = EscolheFormato(e, d);
        if (RedirecionaSaidaDoJob(e, formato) != 0) return Encerra(e, 255);
        Trace("teste7 [%s]\n", e.nome_pagina.c_str());
        LogDbg("dad=[%s] fmt=[%s]\n", e.nome_pagina.c_str(), formato);

        VerificaPaginasEstrito(e, formato, job);
        if (InicializaInterp(e.interp, e.escritor.ajustes, formato, e.nome_pagina.c_str(), e.msg,
                             e.pagina_fd) != 0) {
            Erro(e.msg);
            return Encerra(e, 255);
        }
        e.paginas_do_job.clear();
        if (ImprimeDocumento(e, !d.utf8.empty()) != 0) return Encerra(e, 255);
        AvisaPaginasEstrito(e);
        AvisaUtf8DoJob(e, job, d);
        FinalizaInterp(e.interp);
        std::string apagada = e.nome_pagina;
        ApagaPagina(e);
        Trace("teste9 [%s]\n", apagada.c_str());

        // A failing output ends the run after the job whose document failed.
        if (DescarregaSaida(e.saida) != 0) return Encerra(e, 255);
        if (ultimo_job) {
            Trace("teste10 [%s]\n", apagada.c_str());
            return Encerra(e, e.avisos_estritos > 0 ? 1 : 0);
        }
    }
}

}  // namespace

int ExecutaFolimar(int argc, char **argv) {
    // Once a process, however many runs it makes: the handler writes out the
    // stream of whichever run is under way.
    static const bool registrado = std::atexit(EncerraAbruptamente) == 0;
    (void)registrado;
    ReservaDescritoresPadrao();
    Opcoes op = LeOpcoes(argc, argv);
    SilenciaTrace(op.quieto);
    Execucao e;
    const SaidaEmCurso em_curso(e.saida);
    e.utf8 = op.utf8;
    e.avisa_utf8 = op.utf8;
    e.estrito = op.estrito;
    e.chave = op.chave;
    // Under --strict the pages the decoding changed are named: where it met
    // something is noted as it goes.
    LeSpoolEmUtf8(op.utf8, op.estrito && op.acao == Acao::Converte);
    LeFormatoEmUtf8(e.interp, op.utf8);
    switch (op.acao) {
        case Acao::Ajuda:
            return Mostra(e, TextoAjuda());
        case Acao::Versao:
            return Mostra(e, std::string(Versao()) + "\n");
        case Acao::Erro:
            Erro(op.erro);
            return Encerra(e, 255);
        case Acao::Verifica:
            // The findings are the output: trace lines would only hide them,
            // and what --utf8 changed is among them, with its place.
            SilenciaTrace(true);
            e.avisa_utf8 = false;
            return Encerra(e, ExecutaVerificacao(op, e.saida));
        case Acao::Converte:
            break;
    }
    int n = static_cast<int>(op.argumentos.size());
    op.argumentos.push_back(nullptr);
    return Converte(e, n, op.argumentos.data());
}
