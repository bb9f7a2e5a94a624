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

// A side of the rendering workload (a format of some 100 objects): a rounded
// frame and a text in the printer language, then texts of data lines,
// lines, frames, images and barcodes, and the side's end.
void Lado(std::string &f, uint32_t &semente) {
    const auto numero = [&](int ate) {
        semente = semente * 1664525u + 1013904223u;
        return static_cast<int>((semente >> 8) % static_cast<uint32_t>(ate));
    };
    char b[160];
    const auto real = [&](const char *abre, int centesimos, const char *fecha) {
        std::snprintf(b, sizeof b, "    %s%d.%02d%s\n", abre, centesimos / 100, centesimos % 100,
                      fecha);
        f += b;
    };
    f += "\x1b*c5376x864Y\x1b*p48X\x1b*p120Y\x1b*c0T\x1b%1BIN;SP1;SC0,2240,360,0;PW0.600000;"
         "PU3,33;PD;AA33,33,90;PD2207,3;PA2207,3;PD;AA2207,33,90;PD2237,327;PA2237,327;PD;"
         "AA2207,327,90;PD33,357;PA33,357;PD;AA33,327,90;PD3,33;\x1b%1A\x1b*p108X\x1b*p2880Y"
         "\x1b(s0B\x1b(s0S\x1b(s4099t0p15H43c7.b39e.a525.f358.6ec7.000f.2ad6.53c4\n";
    for (int i = 0; i < 100; ++i) {
        const int tipo = i % 10;
        if (tipo < 7) {
            f += "<texto>\n";
            real("<x>", numero(800), "</x>");
            real("<y>", numero(1100), "</y>");
            f += "    <fonte>A10</fonte>\n    <atrib>N</atrib>\n    <buf>";
            std::snprintf(b, sizeof b,
                          "%010d Concei\xe7\xe3o S\xe3o Jo\xe3o R$ %d,%02d Pereira &amp; Filhos "
                          "&lt;isento&gt; D'Avila",
                          numero(1000000000), numero(99999), numero(100));
            f += b;
            f += "</buf>\n</texto>\n";
        } else if (tipo == 7) {
            f += "<linha>\n";
            real("<x1>", numero(800), "</x1>");
            real("<y1>", numero(1100), "</y1>");
            real("<x2>", numero(800), "</x2>");
            real("<y2>", numero(1100), "</y2>");
            f += "    <espessura>1</espessura>\n</linha>\n";
        } else if (tipo == 8) {
            f += "<retangulo>\n";
            real("<x1>", numero(800), "</x1>");
            real("<y1>", numero(1100), "</y1>");
            real("<x2>", numero(800), "</x2>");
            real("<y2>", numero(1100), "</y2>");
            f += "    <cinza>10</cinza>\n    <borda>1</borda>\n</retangulo>\n";
        } else if (i % 20 == 9) {
            f += "<imagem>\n";
            real("<x>", numero(800), "</x>");
            real("<y>", numero(1100), "</y>");
            f += "    <largura>1.20</largura>\n    <altura>1.00</altura>\n"
                 "    <arquivo>logo.bmp</arquivo>\n</imagem>\n";
        } else {
            f += "<codbar>\n";
            real("<x>", numero(800), "</x>");
            real("<y>", numero(1100), "</y>");
            std::snprintf(b, sizeof b,
                          "    <altura>40</altura>\n    <tipo>I25</tipo>\n"
                          "    <conteudo>%010d%010d</conteudo>\n</codbar>\n",
                          numero(1000000000), numero(1000000000));
            f += b;
        }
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
