// The document stream: many small appends, as the page buffer is flushed.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/saida_bench.h"
#include "output/saida.h"

namespace {

void BM_EscreveSaida(benchmark::State &state) {
    bench::SaidasSilenciadas silencio;
    const std::string fragmento = "    <x>1.25</x>\n";
    for (auto _ : state)
        EscreveSaida(silencio.saida, fragmento);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fragmento.size()));
}
BENCHMARK(BM_EscreveSaida);

}  // namespace
