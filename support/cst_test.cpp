/*
 * Table-driven checks of the case tests and of rtrim's text, returned pointer and zeroed bytes;
 * SCOPED_TRACE names the failing row.
 */
#include <folimar/cst.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Row 6: only the ASCII letters count, the default locale's.
TEST(CaseTest, Table) {
    const struct {
        int linha;
        const char *texto;
        // Both are 1 for text without letters, such as "0123" or "", since each check looks only
        // for the opposite case.
        int lower, upper;
    } casos[] = {
        {1, "abc-1", 1, 0}, {2, "aBc", 0, 0},      {3, "ABC_1", 0, 1}, {4, "", 1, 1},
        {5, "0123", 1, 1},  {6, "\xE9\xC9", 1, 1}, {7, "Z", 0, 1},     {8, "z", 1, 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE("row " + std::to_string(c.linha));
        EXPECT_EQ(is_lower(c.texto), c.lower);
        EXPECT_EQ(is_upper(c.texto), c.upper);
    }
}

TEST(RtrimTest, Table) {
    const struct {
        int linha;
        std::string texto;
        std::string fica;
        int ultimo;  // index of the character returned; 0 also for the empty text
    } casos[] = {
        {1, "abc  \r\n", "abc", 2}, {2, "ab\ncd", "ab", 1}, {3, "", "", 0},
        {4, "   ", "", 0},          {5, "a\t  ", "a\t", 1}, {6, "abc", "abc", 2},
        {7, "\rabc", "", 0},        {8, " x ", " x", 1},    {9, "ab \r cd", "ab", 1},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE("row " + std::to_string(c.linha));
        std::string s = c.texto;
        char *p = rtrim(s.data());
        // Compared as C strings because `s` keeps its size: row 1 stays 7 long, its LF still at
        // index 6.
        EXPECT_STREQ(s.c_str(), c.fica.c_str());
        EXPECT_EQ(p, s.data() + c.ultimo);
    }
}

TEST(RtrimTest, DroppedCharactersBecomeZeroBytes) {
    // The cut zeroes index 4, then the space loop zeroes 3 and 2.
    char s[] = "ab  \n";
    rtrim(s);
    EXPECT_EQ(s[2], '\0');
    EXPECT_EQ(s[3], '\0');
    EXPECT_EQ(s[4], '\0');
}

}  // namespace
