// FormataReal must print exactly what "%.2f" prints, for every value the
// writer can be handed: single-precision coordinates widened to double, and
// double sums of two of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "output/formata_real.h"

namespace {

std::string ComPrintf(double v) {
    char b[400];
    int n = std::snprintf(b, sizeof b, "%.2f", v);
    return std::string(b, static_cast<size_t>(n));
}

std::string ComFormataReal(double v) {
    std::string s;
    FormataReal(v, s);
    return s;
}

// Compares every `salto`-th float whose bit pattern lies in [de, ate), split
// over the machine's cores; returns the first mismatch found (with bit 32
// set), or 0 with none.
uint64_t PrimeiraDiferenca(uint32_t de, uint32_t ate, uint32_t salto = 1) {
    const unsigned partes = std::max(1u, std::thread::hardware_concurrency());
    std::vector<uint64_t> achado(partes, 0);
    std::vector<std::thread> threads;
    uint64_t passo = (uint64_t{ate} - de + partes - 1) / partes;
    passo = (passo + salto - 1) / salto * salto;
    for (unsigned p = 0; p < partes; ++p) {
        threads.emplace_back([&, p] {
            const uint64_t ini = de + uint64_t{p} * passo;
            const uint64_t fim = std::min<uint64_t>(ate, ini + passo);
            std::string s;
            char b[64];
            for (uint64_t bits = ini; bits < fim; bits += salto) {
                const double v = std::bit_cast<float>(static_cast<uint32_t>(bits));
                s.clear();
                FormataReal(v, s);
                const int n = std::snprintf(b, sizeof b, "%.2f", v);
                if (s.size() != static_cast<size_t>(n) || s.compare(0, s.size(), b) != 0) {
                    achado[p] = (uint64_t{1} << 32) | bits;
                    return;
                }
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    for (uint64_t a : achado)
        if (a != 0) return a;
    return 0;
}

void EsperaIgual(uint32_t de, uint32_t ate, uint32_t salto = 1) {
    const uint64_t d = PrimeiraDiferenca(de, ate, salto);
    const float f = std::bit_cast<float>(static_cast<uint32_t>(d));
    EXPECT_EQ(d, 0u) << std::hexfloat << f << ": printf " << ComPrintf(f) << ", FormataReal "
                     << ComFormataReal(f);
}

uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

TEST(FormataReal, MatchesPrintfForEveryFloatFromOneEighthTo16) {
    // Every float of [1/8, 16), the coordinates of a page: each rounding
    // boundary, and every tie (the odd multiples of 1/8), in each binade.
    EsperaIgual(Bits(0.125f), Bits(16.0f));
    // The sign only adds a minus; every negative float of [1/8, 1) shows it
    // does so with the same rounding.
    EsperaIgual(Bits(-0.125f), Bits(-1.0f));
}

TEST(FormataReal, MatchesPrintfAcrossAllFloats) {
    // One float in 1021 over the whole range, infinities and NaN included,
    // both signs.
    EsperaIgual(0, 0xFFFFFFFFu, 1021);
}

TEST(FormataReal, MatchesPrintfForSumsAndOtherDoubles) {
    // A rectangle's far corner is the double sum of two floats; other doubles
    // have bits below the float's precision that decide ties.
    std::mt19937_64 r(20091006);
    std::uniform_real_distribution<float> coordenada(-20.0f, 20.0f);
    std::uniform_int_distribution<uint64_t> significando(0, (uint64_t{1} << 52) - 1);
    std::uniform_int_distribution<int> expoente(1023 - 40, 1023 + 60);
    for (int i = 0; i < 300000; ++i) {
        const float a = coordenada(r);
        const float b = coordenada(r) / 64;
        const double soma = static_cast<double>(a) + static_cast<double>(b);
        ASSERT_EQ(ComFormataReal(soma), ComPrintf(soma)) << a << " + " << b;
        const uint64_t bits =
            (static_cast<uint64_t>(i & 1) << 63) | (uint64_t(expoente(r)) << 52) | significando(r);
        const double d = std::bit_cast<double>(bits);
        ASSERT_EQ(ComFormataReal(d), ComPrintf(d)) << std::hexfloat << d;
    }
}

TEST(FormataReal, EdgeValues) {
    const double casos[] = {
        0.0,
        -0.0,
        0.125,
        0.375,
        -0.125,
        -0.001,
        0.005,
        0.015,
        1e-300,
        -1e-300,
        4.9e-324,
        0.995,
        9.995,
        99.995,
        1e15,
        -1e15,
        7.2e16,
        7.3e16,
        1e17,
        1e300,
        -1e300,
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
        -std::numeric_limits<double>::quiet_NaN(),
    };
    for (double v : casos)
        EXPECT_EQ(ComFormataReal(v), ComPrintf(v)) << std::hexfloat << v;
}

}  // namespace
