/*
 * Checks the big-endian readers on both signs and at the limits of the 16-bit range.
 */
#include <folimar/cbt.h>

#include <gtest/gtest.h>

namespace {

TEST(BigEndianTest, Short) {
    const unsigned char a[] = {0xFF, 0xFE}, b[] = {0x01, 0x02}, c[] = {0x80, 0x00},
                        d[] = {0x7F, 0xFF};
    EXPECT_EQ(get_short(a), -2);
    EXPECT_EQ(get_short(b), 0x0102);
    EXPECT_EQ(get_short(c), -32768);
    EXPECT_EQ(get_short(d), 32767);
}

TEST(BigEndianTest, Long) {
    const unsigned char a[] = {0x00, 0x00, 0x01, 0x00}, b[] = {0xFF, 0xFF, 0xFF, 0xFF},
                        c[] = {0x12, 0x34, 0x56, 0x78}, d[] = {0x80, 0x00, 0x00, 0x00};
    EXPECT_EQ(get_long(a), 256);
    EXPECT_EQ(get_long(b), -1);
    EXPECT_EQ(get_long(c), 0x12345678);
    // Written as a subtraction because 2147483648 does not fit in a 32-bit int, so its negation
    // would not be an int constant.
    EXPECT_EQ(get_long(d), -2147483647 - 1);
}

}  // namespace
