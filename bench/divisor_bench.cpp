// The renderer's splitter over a stream as the converter writes it, in blocks
// of the reader's size, no side kept: the counting pass of a run in
// processes. Divide scans every byte; DivideContando passes over the drawn
// elements it drops by a search for the bytes that end them.
//
//   build-bench/bench/folimar_bench --benchmark_filter=Divisor
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "base/leitor.h"
#include "render/desenho/avisos.h"
#include "render/desenho/divisor.h"

namespace {

struct Descarte : DestinoXml {
    long documentos = 0;
    void InicioDocumento() override { ++documentos; }
    void Xml(std::string_view) override {}
};

// A side of the rendering workload (bench/gera.py's format of 100 objects
// over its spool, as the converter writes it): a printer run of a rounded
// frame and 20 digests placed in the printer language (some 1.6 KiB), then
// 79 drawn elements (53 texts, 20 barcodes, two lines, two frames, two
// images) and the side's end, some 13.8 KiB in all.
void Lado(std::string &f, uint32_t &semente) {
    const auto numero = [&](int ate) {
        semente = semente * 1664525u + 1013904223u;
        return static_cast<int>((semente >> 8) % static_cast<uint32_t>(ate));
    };
    char b[200];
    const auto real = [&](const char *abre, int centesimos, const char *fecha) {
        std::snprintf(b, sizeof b, "    %s%d.%02d%s\n", abre, centesimos / 100, centesimos % 100,
                      fecha);
        f += b;
    };
    f += "\x1b*c5256x1080Y\x1b*p78X\x1b*p1020Y\x1b*c0T\x1b%1BIN;SP1;SC0,2190,450,0;PW0.600000;"
         "PU3,33;PD;AA33,33,90;PD2157,3;PD2187,3;PD2187,417;PA2187,417;PD;AA2157,417,90;PD33,447;"
         "PD3,447;PD3,33;\x1b%1A";
    for (int i = 0; i < 20; ++i) {
        std::snprintf(b, sizeof b, "\x1b*p%dX\x1b*p%dY\x1b(s%dB\x1b(s%dS", numero(2000),
                      numero(3000), i % 2 * 3, i % 3 % 2);
        f += b;
        f += i % 3 == 0 ? "\x1b(s16602t1p10V" : i % 3 == 1 ? "\x1b(s4099t0p12H" : "";
        for (int k = 0; k < 8; ++k) {
            std::snprintf(b, sizeof b, "%s%04x", k > 0 ? "." : "", numero(65536));
            f += b;
        }
    }
    // The run ends where the page description resumes.
    const auto texto = [&](const char *buf) {
        f += "<texto>\n";
        real("<x>", numero(800), "</x>");
        real("<y>", numero(1100), "</y>");
        f += "    <fonte>A12</fonte>\n    <atrib>N</atrib>\n    <buf>";
        f += buf;
        f += "</buf>\n</texto>\n";
    };
    for (int i = 0; i < 2; ++i) {
        f += "<retangulo>\n";
        real("<x1>", numero(800), "</x1>");
        real("<y1>", numero(1100), "</y1>");
        real("<x2>", numero(800), "</x2>");
        real("<y2>", numero(1100), "</y2>");
        f += "    <cinza>10</cinza>\n    <borda>1</borda>\n</retangulo>\n";
    }
    for (const char *arquivo : {"logo.bmp", "selo.bmp"}) {
        f += "<imagem>\n";
        real("<x>", numero(800), "</x>");
        real("<y>", numero(1100), "</y>");
        f += "    <largura>1.50</largura>\n    <altura>0.60</altura>\n    <arquivo>";
        f += arquivo;
        f += "</arquivo>\n</imagem>\n";
    }
    for (int i = 0; i < 2; ++i) {
        f += "<linha>\n";
        real("<x1>", numero(800), "</x1>");
        real("<y1>", numero(1100), "</y1>");
        real("<x2>", numero(800), "</x2>");
        real("<y2>", numero(1100), "</y2>");
        f += "    <espessura>1</espessura>\n</linha>\n";
    }
    texto("COMPANHIA DE ENERGIA &amp; SANEAMENTO");
    texto("Fatura de servi\xe7os &lt;2\xaa via&gt; &apos;original&apos;");
    for (int i = 0; i < 51; ++i) {
        std::snprintf(b, sizeof b,
                      "%010d ICMS a\xe7\xfa"
                      "car R$ %d.%03d,%02d R&amp;D p\xfa"
                      "blica RJ "
                      "Goi\xe2nia &lt;isento&gt; Jos\xe9 leitura",
                      numero(1000000000), numero(99), numero(1000), numero(100));
        texto(b);
    }
    for (int i = 0; i < 20; ++i) {
        f += "<codbar>\n";
        real("<x>", numero(800), "</x>");
        real("<y>", numero(1100), "</y>");
        std::snprintf(b, sizeof b,
                      "    <altura>40</altura>\n    <tipo>I25</tipo>\n"
                      "    <conteudo>%010d</conteudo>\n</codbar>\n",
                      numero(1000000000));
        f += b;
    }
    f += "<salta_pagina />\n";
}

// Some 30 MiB: documents of 750 sides.
const std::string &Fluxo() {
    static const std::string fluxo = [] {
        std::string f;
        uint32_t semente = 1;
        while (f.size() < (30u << 20)) {
            f += "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<pdf>\n<formato>A4</formato>\n"
                 "<orientacao>RETRATO</orientacao>\n";
            for (int lado = 0; lado < 750 && f.size() < (30u << 20); ++lado)
                Lado(f, semente);
            f += "</pdf>\n";
        }
        return f;
    }();
    return fluxo;
}

template <void (*Divisao)(Divisor &, std::string_view, DestinoXml &)>
void BM_DivisorContagem(benchmark::State &state) {
    const std::string &fluxo = Fluxo();
    SilenciaAvisos(true);
    long lados = 0;
    for (auto _ : state) {
        auto d = std::make_unique<Divisor>();
        d->guarda_ate = 0;  // no side kept, as the counting pass
        Descarte destino;
        AvisosForaDaParte(true);
        for (size_t i = 0; i < fluxo.size(); i += kTamanhoLeitor) {
            Divisao(*d, std::string_view(fluxo).substr(i, kTamanhoLeitor), destino);
            d->finais.clear();
        }
        TerminaDivisor(*d, destino);
        AvisosForaDaParte(false);
        lados = d->lados;
        benchmark::DoNotOptimize(lados);
    }
    state.counters["lados"] = static_cast<double>(lados);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fluxo.size()));
    ReiniciaAvisos();
}
BENCHMARK(BM_DivisorContagem<Divide>)
    ->Name("BM_DivisorContagem/Divide")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DivisorContagem<DivideContando>)
    ->Name("BM_DivisorContagem/DivideContando")
    ->Unit(benchmark::kMillisecond);

}  // namespace
