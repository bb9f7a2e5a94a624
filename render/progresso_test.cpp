/*
 * Checks the progress text against a made-up clock, so hours pass without waiting. Corrida plays a
 * whole run and collects each text that is not empty; the tests after it call the functions step
 * by step, where the order of calls matters because each one depends on what the last left in the
 * Progresso.
 */
#include "render/progresso.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const Relogio::time_point t0{};

// A file of 10 MiB read in 40 steps, a side at each step, one second apart.
std::vector<std::string> Corrida(bool terminal) {
    Progresso p;
    // 10 MiB divides evenly by 40, so each step adds exactly 2.5 % and every fourth one ends a
    // tenth.
    const long total = 10L << 20;
    IniciaProgresso(p, terminal, total, t0);
    std::vector<std::string> escrito;
    for (int i = 1; i <= 40; ++i) {
        std::string t = AvancaProgresso(p, total / 40 * i, i, t0 + seconds(i));
        if (!t.empty()) escrito.push_back(t);
    }
    std::string fim = FimProgresso(p);
    if (!fim.empty()) escrito.push_back(fim);
    return escrito;
}

TEST(Progresso, ALogGetsALineForEveryTenthButTheLast) {
    const std::vector<std::string> linhas = Corrida(false);
    ASSERT_EQ(linhas.size(), 9u);
    // Step 4: one MiB took 4 seconds, so the nine left take 36.
    EXPECT_EQ(linhas[0],
              "Progresso: 10 % (1.0 de 10.0 MiB), 4 paginas, 1 paginas/s, faltam 0:36\n");
    EXPECT_EQ(linhas[8],
              "Progresso: 90 % (9.0 de 10.0 MiB), 36 paginas, 1 paginas/s, faltam 0:04\n");
}

TEST(Progresso, ATerminalLineIsDrawnAgainAndWipedAtTheEnd) {
    const std::vector<std::string> linhas = Corrida(true);
    // A new percent at every step, then the wipe.
    ASSERT_EQ(linhas.size(), 41u);
    // Index 19 is step 20: half the input in 20 seconds leaves 20 more.
    EXPECT_EQ(linhas[19], "\r50 % (5.0 de 10.0 MiB), 20 paginas, 1 paginas/s, faltam 0:20\x1b[K");
    EXPECT_EQ(linhas.back(), "\r\x1b[K");
    for (const std::string &l : linhas)
        EXPECT_EQ(l.find('\n'), std::string::npos);
}

TEST(Progresso, ATenthPassedInOneLeapIsOneLine) {
    Progresso p;
    IniciaProgresso(p, false, 1000, t0);
    // The first 15 characters end at the percent sign, which keeps pace and time out of the
    // comparison.
    EXPECT_EQ(AvancaProgresso(p, 350, 1, t0 + seconds(1)).substr(0, 15), "Progresso: 35 %");
    EXPECT_EQ(AvancaProgresso(p, 390, 2, t0 + seconds(2)), "");
    // The whole input at once: the summary says it.
    EXPECT_EQ(AvancaProgresso(p, 1000, 3, t0 + seconds(3)), "");
    EXPECT_EQ(FimProgresso(p), "");
}

TEST(Progresso, WithoutASizeOnlyATerminalAfterTwoSeconds) {
    Progresso p;
    IniciaProgresso(p, false, 0, t0);
    EXPECT_EQ(AvancaProgresso(p, 500, 10, t0 + seconds(5)), "");
    IniciaProgresso(p, true, 0, t0);
    EXPECT_EQ(AvancaProgresso(p, 500, 10, t0 + milliseconds(1900)), "");
    // The limit itself counts: at exactly two seconds the line is drawn, 10 sides / 2 s = 5.
    EXPECT_EQ(AvancaProgresso(p, 500, 10, t0 + seconds(2)), "\r10 paginas, 5 paginas/s\x1b[K");
    // Only 200 ms after the last line, less than the half second between two.
    EXPECT_EQ(AvancaProgresso(p, 600, 11, t0 + milliseconds(2200)), "");
    EXPECT_EQ(FimProgresso(p), "\r\x1b[K");
}

TEST(Progresso, TheTimeLeftInHours) {
    Progresso p;
    IniciaProgresso(p, false, 1000, t0);
    // A tenth took 3600 seconds, so nine tenths take 32400, or nine hours.
    EXPECT_NE(AvancaProgresso(p, 100, 1, t0 + seconds(3600)).find("faltam 9:00:00"),
              std::string::npos);
}

}  // namespace
