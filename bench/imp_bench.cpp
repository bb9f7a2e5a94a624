// The page description output: the accent step and escaping of a data line,
// number formatting, drawing fragments into the page buffer, and the digest.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "bench/saida_bench.h"
#include "output/acentua.h"
#include "output/escapa.h"
#include "output/formata_real.h"
#include "output/imp.h"
#include "output/md5.h"

namespace {

// A data line as the generated spools hold them: escapes, raw ISO-8859-1
// letters and XML-special characters among plain words.
const std::string kLinha =
    "0000004711 Concei\\,c\\~ao Jo\xe3o R$ 1.234,56 Pereira & Filhos <isento> S\\~ao D'Avila "
    "\"ME\" caf\xe9";

void BM_Acentua(benchmark::State &state) {
    std::string texto;
    Buffer rascunho;
    for (auto _ : state) {
        texto = kLinha;
        acentua(texto, rascunho);
        benchmark::DoNotOptimize(texto.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLinha.size()));
}
BENCHMARK(BM_Acentua);

// Escaping as the writer does it: into room made beforehand, up to a NUL.
void BM_EscapaXml(benchmark::State &state) {
    std::string texto = kLinha;
    Buffer rascunho;
    acentua(texto, rascunho);
    std::string destino(kMaiorEntidade * texto.size(), '\0');
    for (auto _ : state) {
        bool inteiro;
        benchmark::DoNotOptimize(EscapaXmlEmAteNulo(texto, destino.data(), inteiro));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(texto.size()));
}
BENCHMARK(BM_EscapaXml);

// "%.2f" of coordinates as the format files hold them, written in place as
// the writer writes every number of an element.
void BM_EscreveReal(benchmark::State &state) {
    const float valores[] = {0.5f, 7.25f, 10.125f, 3.333f, -1.0f, 0.005f, 6.02f, 123.456f};
    char destino[kRealMaximo];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(EscreveReal(valores[i++ & 7], destino));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EscreveReal);

// One page side of `range(0)` elements, drawn into the page buffer and
// flushed; items are elements.
void BM_DesenhaTexto(benchmark::State &state) {
    bench::SaidasSilenciadas silencio;
    Escritor esc{silencio.saida};
    const int elementos = static_cast<int>(state.range(0));
    std::string texto;
    for (auto _ : state) {
        for (int i = 0; i < elementos; ++i) {
            texto = kLinha;
            DesenhaTexto(esc, 1.25f, 0.5f + 0.01f * i, "A10", "N", texto);
        }
        ImprimePdf(esc);
    }
    state.SetItemsProcessed(state.iterations() * elementos);
}
BENCHMARK(BM_DesenhaTexto)->Arg(10)->Arg(100)->Arg(1000);

void BM_DesenhaRetang(benchmark::State &state) {
    bench::SaidasSilenciadas silencio;
    Escritor esc{silencio.saida};
    const int elementos = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < elementos; ++i)
            DesenhaRetang(esc, 0.3f, 0.3f + 0.01f * i, 7.7f, 10.4f, 10, 1);
        ImprimePdf(esc);
    }
    state.SetItemsProcessed(state.iterations() * elementos);
}
BENCHMARK(BM_DesenhaRetang)->Arg(10)->Arg(100)->Arg(1000);

void BM_Md5(benchmark::State &state) {
    bench::SaidasSilenciadas silencio;
    Escritor esc{silencio.saida};
    for (auto _ : state) {
        NovoGrupoDeObjetos(esc.ajustes);
        md5(esc, 1.5f, 2.25f, "C10", "N", kLinha);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Md5);

void BM_Md5v(benchmark::State &state) {
    bench::SaidasSilenciadas silencio;
    Escritor esc{silencio.saida};
    const std::array<std::string, 6> formatos = {"N8", "X10", "N6", "X5", "-", "-"};
    const std::array<std::string, 6> valores = {
        "1.234,56", "Jo\xe3o da Silva", "06010-000", "SP", "", ""};
    for (auto _ : state)
        md5v(esc, 1.5f, 2.25f, "A12", "", formatos, valores);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Md5v);

}  // namespace
