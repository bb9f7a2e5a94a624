#include "base/escrita.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

namespace {

// A non-blocking pipe fills up at once; a reader that takes its bytes slowly
// empties it now and then. Every byte arrives, in order.
TEST(EscreveTudo, WaitsForAFullNonBlockingDescriptor) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
    std::string bloco(1 << 20, '\0');
    for (size_t i = 0; i < bloco.size(); ++i)
        bloco[i] = static_cast<char>(i * 7 + i / 251);
    std::string lido;
    std::thread leitor([&] {
        char buf[4096];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) {
            lido.append(buf, static_cast<size_t>(n));
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    EXPECT_TRUE(EscreveTudo(fds[1], bloco.data(), bloco.size()));
    ::close(fds[1]);
    leitor.join();
    ::close(fds[0]);
    EXPECT_EQ(lido, bloco);
}

TEST(EscreveTudo, AFailedWriteIsReported) {
    std::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    EXPECT_FALSE(EscreveTudo(fds[1], "abc", 3));
    ::close(fds[1]);
    EXPECT_TRUE(EscreveTudo(-1, "", 0));  // nothing to write: nothing fails
}

}  // namespace
