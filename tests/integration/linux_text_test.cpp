// UTF-8 stepping and the ASCII case-insensitive comparison of the Linux text facility.
#include <gtest/gtest.h>

#include "platform/linux/text.h"

TEST(LinuxText, CharNextStepsOneWholeUtf8Character) {
    struct Case {
        const char* text;
        int expectedStep;
    };
    const Case cases[] = {
        {"a", 1},
        {"", 0},                   // at the NUL the position itself
        {"\xC3\xA9x", 2},          // é
        {"\xE3\x82\xB5x", 3},      // サ
        {"\xF0\x9F\x98\x80x", 4},  // a four-byte character
        {"\xE3\x82", 1},           // cut short by the NUL: a byte at a time
        {"\xE3"
         "a"
         "\x82",
         1},           // not followed by continuation bytes
        {"\x82x", 1},  // a stray continuation byte
        {"\xFFx", 1},  // a byte that never leads
    };
    LinuxText text;
    for (const Case& c : cases) {
        EXPECT_EQ(text.CharNext(c.text) - c.text, c.expectedStep) << c.text;
    }
}

TEST(LinuxText, CompareIgnoresTheCaseOfAsciiLettersOnly) {
    struct Case {
        const char* a;
        const char* b;
        int expectedSign;
    };
    const Case cases[] = {
        {"RegServer", "regserver", 0},
        {"UNREGSERVER", "UnregServer", 0},
        {"Service", "Services", -1},
        {"Services", "Service", 1},
        {"Service ", "Service", 1},
        {"a", "B", -1},
        {"\xC3\xA9", "\xC3\x89", 1},  // é and É differ: only ASCII letters fold
        {"", "", 0},
    };
    LinuxText text;
    for (const Case& c : cases) {
        const int result = text.CompareIgnoreCase(c.a, c.b);
        const int sign = (result > 0) - (result < 0);
        EXPECT_EQ(sign, c.expectedSign) << c.a << " / " << c.b;
    }
}
