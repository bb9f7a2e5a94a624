#include "render/fila.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(Fila, KeepsOrderAndEndsWhenClosedAndEmpty) {
    FilaLimitada<int> f(2);
    std::thread produtor([&] {
        for (int i = 0; i < 1000; ++i)
            ASSERT_TRUE(f.Poe(int(i)));
        f.Fecha();
    });
    int v = -1, esperado = 0;
    while (f.Tira(v))
        EXPECT_EQ(v, esperado++);
    produtor.join();
    EXPECT_EQ(esperado, 1000);
}

TEST(Fila, ProducerNeverRunsAheadOfItsBound) {
    FilaLimitada<int> f(3);
    std::atomic<int> postos{0};
    std::thread produtor([&] {
        for (int i = 0; i < 10; ++i) {
            f.Poe(int(i));
            ++postos;
        }
    });
    // Nothing is taken: the producer fills the queue (however slowly a loaded
    // machine runs it) and then blocks on the fourth item, given time to run
    // ahead if it could.
    for (int i = 0; i < 1000 && postos.load() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(postos.load(), 3);
    int v;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(f.Tira(v));
    produtor.join();
    EXPECT_EQ(postos.load(), 10);
}

TEST(Fila, StopReleasesABlockedProducer) {
    FilaLimitada<int> f(1);
    ASSERT_TRUE(f.Poe(1));
    bool resultado = true;
    std::thread produtor([&] { resultado = f.Poe(2); });
    f.Para();
    produtor.join();
    EXPECT_FALSE(resultado);
    EXPECT_TRUE(f.Parada());
    // What was queued before the stop can still be taken.
    int v = 0;
    f.Fecha();
    EXPECT_TRUE(f.Tira(v));
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(f.Tira(v));
}

// Two producers and two takers over a small bound: every item arrives once,
// each producer's items in its own order.
TEST(Fila, FourThreadsLoseNothing) {
    FilaLimitada<int> f(4);
    constexpr int kPorProdutor = 20000;
    std::vector<std::vector<int>> vistos(2);
    std::vector<std::thread> threads;
    for (int p = 0; p < 2; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < kPorProdutor; ++i)
                f.Poe(p * kPorProdutor + i);
        });
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            int v;
            while (f.Tira(v))
                vistos[t].push_back(v);
        });
    threads[0].join();
    threads[1].join();
    f.Fecha();
    threads[2].join();
    threads[3].join();
    std::vector<int> contagem(2 * kPorProdutor, 0);
    for (const auto &lista : vistos) {
        int ultimo[2] = {-1, -1};
        for (int v : lista) {
            ++contagem[v];
            const int p = v / kPorProdutor;
            EXPECT_GT(v, ultimo[p]);
            ultimo[p] = v;
        }
    }
    for (int c : contagem)
        ASSERT_EQ(c, 1);
}

}  // namespace
