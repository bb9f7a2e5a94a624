/*
 * Takes one buffer through appending, reserving, growing, emptying and releasing, checking its
 * content or room along the way.
 */
#include "base/buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Buffer, AppendsReservesAndKeepsItsRoom) {
    Buffer b;
    EXPECT_TRUE(ConteudoBuffer(b).empty());
    AnexaBuffer(b, "abc");
    char *d = ReservaBuffer(b, 10);
    d[0] = 'x';
    d[1] = 'y';
    ConfirmaBuffer(b, d + 2);  // only what was written counts
    AnexaBuffer(b, "");
    EXPECT_EQ(ConteudoBuffer(b), "abcxy");

    // Growing keeps the content, however large the step.
    const std::string grande(3 * kBufferInicial + 5, 'g');
    // Here 5 used bytes plus 196613 new ones make 196618, more than double the 65536 held, so the
    // sum sets the new capacity.
    AnexaBuffer(b, grande);
    EXPECT_EQ(ConteudoBuffer(b), "abcxy" + grande);

    const size_t capacidade = b.capacidade;
    EsvaziaBuffer(b);
    EXPECT_TRUE(ConteudoBuffer(b).empty());
    EXPECT_EQ(b.capacidade, capacidade);
    LiberaBuffer(b);
    EXPECT_EQ(b.capacidade, 0u);
}

}  // namespace
