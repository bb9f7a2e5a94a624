// The form interpreter: tokenising object lines, reading the page file line
// by line and by section, and one whole page drawn from a loaded format.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/saida_bench.h"
#include "interp/int.h"
#include "interp/int_priv.h"
#include "output/imp.h"

namespace {

// A data line of the generated spools: 60 to 100 characters.
const char *const kDados =
    "0000004711 Concei\\,c\\~ao Jo\xe3o R$ 1.234,56 Pereira & Filhos <isento> S\\~ao D'Avila";

// A page file of `paginas` pages: a header line, then four sections of 15
// lines, pages separated by page-break lines, as the spool splitter writes it.
std::string EscreveArquivoDePaginas(int paginas) {
    std::string caminho =
        (std::filesystem::temp_directory_path() / "folimar-bench-XXXXXX").string();
    int fd = ::mkstemp(caminho.data());
    std::FILE *f = ::fdopen(fd, "w");
    for (int p = 0; p < paginas; ++p) {
        if (p > 0) std::fputs("\f\n", f);
        std::fprintf(f, "COMPANHIA DE ENERGIA & SANEAMENTO   FATURA %08d\n", p + 1);
        for (int s = 1; s <= 4; ++s) {
            std::fprintf(f, ".secao %d\n", s);
            for (int i = 0; i < 15; ++i)
                std::fprintf(f, "%s %02d\n", kDados, i);
        }
    }
    std::fputs("\n", f);
    std::fclose(f);
    return caminho;
}

std::string EscreveArquivo(const std::string &texto) {
    std::string caminho =
        (std::filesystem::temp_directory_path() / "folimar-bench-XXXXXX").string();
    int fd = ::mkstemp(caminho.data());
    std::FILE *f = ::fdopen(fd, "w");
    std::fputs(texto.c_str(), f);
    std::fclose(f);
    return caminho;
}

// A format loaded over a page file of `paginas` pages, with the document
// started by `esc` and the outputs silenced, for as long as the object lives;
// the scratch files are removed with it. `ok` is false (and the benchmark
// marked as skipped) when the format does not load.
struct FormatoCarregado {
    std::string arq_formato, arq_paginas, msg;
    bool ok = false;
    Interpretador in;
    bench::SaidasSilenciadas silencio;
    Escritor esc{silencio.saida};

    FormatoCarregado(benchmark::State &state, const std::string &formato, int paginas)
        : arq_formato(EscreveArquivo(formato)), arq_paginas(EscreveArquivoDePaginas(paginas)) {
        ok = InicializaInterp(in, esc.ajustes, arq_formato.c_str(), arq_paginas.c_str(), msg) == 0;
        if (!ok) {
            state.SkipWithError(msg.c_str());
            return;
        }
        InicializaImp(esc);
    }
    ~FormatoCarregado() {
        if (ok) FinalizaInterp(in);
        std::filesystem::remove(arq_formato);
        std::filesystem::remove(arq_paginas);
    }
    FormatoCarregado(const FormatoCarregado &) = delete;
    FormatoCarregado &operator=(const FormatoCarregado &) = delete;
};

void BM_SeparaArgs(benchmark::State &state) {
    const std::string linhas[] = {
        "TEXTO C10 0.80 C10 \"\" \"Fatura de servi\\,cos <2\\-a via>\"\n",
        "MD5V 0.74 8.474 C12 N N8 END001 X10 VAL001 N6 CLI001 X5 END001 - NADA - NADA\n",
        "INPUT 6.02 0.783 C12 NI 1\n",
        "RETANG 0.30 0.30 7.70 10.40 0 1\n",
    };
    size_t i = 0;
    Tokens args;
    for (auto _ : state) {
        SeparaArgs(linhas[i++ & 3], args);
        EsvaziaArgs(args);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SeparaArgs);

void BM_readline(benchmark::State &state) {
    const std::string caminho = EscreveArquivoDePaginas(200);
    Interpretador in;
    AbreDados(in, caminho.c_str());
    char linha[kLinhaDados + 1];
    int64_t bytes = 0;
    for (auto _ : state) {
        if (readline(in, linha) == 1) PrimeiraPagina(in);
        bytes += static_cast<int64_t>(std::char_traits<char>::length(linha)) + 1;
    }
    state.SetBytesProcessed(bytes);
    FechaDados(in);
    std::filesystem::remove(caminho);
}
BENCHMARK(BM_readline);

// Every line of every section of a page, section after section; items are
// data lines.
void BM_LeDados(benchmark::State &state) {
    const std::string caminho = EscreveArquivoDePaginas(200);
    Interpretador in;
    AbreDados(in, caminho.c_str());
    ZeraLeitor(in);
    PrimeiraPagina(in);
    std::string campo;
    for (auto _ : state) {
        for (int s = 1; s <= 4; ++s)
            for (int i = 0; i < 15; ++i) {
                LeDados(in, s, campo);
                benchmark::DoNotOptimize(campo.data());
            }
        if (ProximaPagina(in) != 0) PrimeiraPagina(in);
    }
    state.SetItemsProcessed(state.iterations() * 60);
    FechaDados(in);
    std::filesystem::remove(caminho);
}
BENCHMARK(BM_LeDados);

// A whole front side: ten fixed objects and `range(0)` variable objects that
// read the page, then the flush; items are objects.
void BM_Pagina(benchmark::State &state) {
    const int variaveis = static_cast<int>(state.range(0));
    std::string formato =
        "RETANG 0.30 0.30 7.70 10.40 0 1\n"
        "RETANG 0.50 1.20 7.30 2.00 10 1\n"
        "RETANGA 0.50 3.40 7.30 1.50 0101 3\n"
        "LINHA 0.50 5.00 7.80 5.00 2\n"
        "LINHA 0.50 5.50 7.80 5.50\n"
        "IMAGEM 0.60 0.40 1.50 0.60 logo.bmp 1\n"
        "IMAGEM 6.20 0.40 1.40 0.60 selo.bmp\n"
        "TEXTO 2.30 0.50 A12 N \"COMPANHIA DE ENERGIA & SANEAMENTO\"\n"
        "TEXTO C10 0.80 C10 \"\" \"Fatura de servi\\,cos <2\\-a via>\"\n"
        "TEXTO 0.92 10.50 A8 I \"Emitida em S\\~ao Paulo\"\n"
        "CAPTURA 1 CLI:12:30 END:20:40 VAL:45:16\n";
    const char *const ciclo[] = {
        "INPUT 6.02 0.783 C12 NI %d\n",
        "MOSTRA 5.87 3.16 A12 \"\" END\n",
        "CODBAR 5.58 8.14 40 I25 %d\n",
        "CODBAR2 2.92 8.11 40 C128 VAL\n",
        "MD5 5.57 7.931 A8 NI %d\n",
        "MD5V 0.74 8.474 C12 N N8 END X10 VAL N6 CLI X5 END - NADA - NADA\n",
    };
    char linha[128];
    for (int i = 1; i < variaveis; ++i) {
        // Sections in order, 15 lines each; past the page's lines the
        // objects read variables only.
        const int secao = 1 + i / 15;
        const char *modelo = ciclo[i % 6];
        if (secao > 4 && i % 2 == 0) modelo = ciclo[1];
        std::snprintf(linha, sizeof linha, modelo, secao);
        formato += linha;
    }
    FormatoCarregado carga(state, formato, 200);
    if (!carga.ok) return;
    Interpretador &in = carga.in;
    PrimeiraPagina(in);
    for (auto _ : state) {
        InterpretaFixFrente(in, carga.esc);
        InterpretaVarFrente(in, carga.esc);
        ImprimePdf(carga.esc);
        if (ProximaPagina(in) != 0) PrimeiraPagina(in);
    }
    state.SetItemsProcessed(state.iterations() * (10 + variaveis));
}
BENCHMARK(BM_Pagina)->Arg(10)->Arg(100)->Arg(1000);

// One page of `range(0)` CAPTURA lines, each taking a variable of its own
// name, and as many MOSTRA lines showing them, last captured first; items are
// objects. The time per object stays flat from 10 to 30,000 captures: a
// lookup does not walk the variables captured before it.
void BM_Capturas(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    std::string formato;
    char linha[96];
    for (int i = 0; i < n; ++i) {
        std::snprintf(linha, sizeof linha, "CAPTURA 1 V%07d:1:12\n", i);
        formato += linha;
    }
    for (int i = n - 1; i >= 0; --i) {
        std::snprintf(linha, sizeof linha, "MOSTRA 1 1 C10 \"\" V%07d\n", i);
        formato += linha;
    }
    FormatoCarregado carga(state, formato, 1);
    if (!carga.ok) return;
    for (auto _ : state) {
        PrimeiraPagina(carga.in);
        InterpretaVarFrente(carga.in, carga.esc);
        ImprimePdf(carga.esc);
    }
    state.SetItemsProcessed(state.iterations() * 2 * n);
}
BENCHMARK(BM_Capturas)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Arg(30000);

// A bank statement of 40 rows a bill, the rows drawn four ways; items are
// rows. 0: 40 INPUT lines of the section; 1: a TABELA of 40 rows; 2: a TABELA
// of 25 rows and a continuation side of 30, 15 rows there; 3: the same with
// PAGINAS shown, which counts the table's lines before the bill is drawn.
void BM_Tabela(benchmark::State &state) {
    const int modo = static_cast<int>(state.range(0));
    std::string formato = "CAPTURA 1 nome:1:30\nMOSTRA 1 1 A12 N nome\n";
    if (modo == 3) formato += "MOSTRA 7 1 A9 N PAGINA\nMOSTRA 7.5 1 A9 N PAGINAS\n";
    if (modo == 0) {
        char linha[64];
        for (int i = 0; i < 40; ++i) {
            std::snprintf(linha, sizeof linha, "INPUT 0.6 %.2f C10 \"\" 2\n", 2 + 0.2 * i);
            formato += linha;
        }
    } else {
        formato +=
            modo == 1 ? "TABELA 0.6 2 0.2 40 C10 \"\" 2\n" : "TABELA 0.6 2 0.2 25 C10 \"\" 2\n";
        if (modo >= 2)
            formato += "CONTINUACAO\nMOSTRA 1 1 A12 N nome\nTABELA 0.6 2 0.2 30 C10 \"\" 2\n";
    }
    formato += "FINAL\nINPUT 4 9 C10 N 3\n";
    std::string paginas;
    for (int p = 0; p < 200; ++p) {
        if (p > 0) paginas += "\f\n";
        paginas += ".secao 1\nCLIENTE " + std::to_string(p + 1) + "\n.secao 2\n";
        for (int i = 0; i < 40; ++i)
            paginas += std::string(kDados) + " " + std::to_string(i) + "\n";
        paginas += ".secao 3\nTOTAL R$ 1.234,56\n";
    }
    paginas += "\n";
    const std::string arq_paginas = EscreveArquivo(paginas);
    const std::string arq_formato = EscreveArquivo(formato);
    {
        bench::SaidasSilenciadas silencio;
        Escritor esc{silencio.saida};
        Interpretador in;
        std::string msg;
        if (InicializaInterp(in, esc.ajustes, arq_formato.c_str(), arq_paginas.c_str(), msg) != 0) {
            state.SkipWithError(msg.c_str());
        } else {
            InicializaImp(esc);
            PrimeiraPagina(in);
            for (auto _ : state) {
                IniciaConta(in);
                InterpretaVarFrente(in, esc);
                while (!UltimoLadoDaConta(in)) {
                    ImprimePdf(esc);
                    ProximoLadoDaConta(in);
                    InterpretaVarContinuacao(in, esc);
                }
                if (modo != 0) InterpretaVarFinal(in, esc);
                ImprimePdf(esc);
                if (ProximaPagina(in) != 0) PrimeiraPagina(in);
            }
            state.SetItemsProcessed(state.iterations() * 40);
            FinalizaInterp(in);
        }
    }
    std::filesystem::remove(arq_formato);
    std::filesystem::remove(arq_paginas);
}
BENCHMARK(BM_Tabela)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

}  // namespace
