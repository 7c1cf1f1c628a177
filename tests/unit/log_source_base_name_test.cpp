// SourceBaseName: the last component of a compile-time path, as a view into the same text.
#include <gtest/gtest.h>

#include <cstring>

#include "log/log_file.h"

TEST(SourceBaseName, StartsJustAfterTheLastSeparator) {
    struct Case {
        const char* path;
        size_t offset;  // where the result begins in `path`
    };
    const Case cases[] = {
        {"C:\\src\\vespera\\log\\log_file.cpp", 19},   // directories: the last component
        {"C:log_file.cpp", 2},                         // drive letter and colon
        {"log_file.cpp", 0},                           // a bare name, whole
        {"C:\\src\\vespera\\log\\", 19},               // ending in a backslash: empty
        {"/home/build/vespera/log/log_file.cpp", 24},  // the slash of POSIX compile paths
        {"C:/src/mingw\\log_file.cpp", 13},            // slashes and backslashes mixed
    };
    for (const Case& c : cases) {
        const char* base = SourceBaseName(c.path);
        EXPECT_EQ(base, c.path + c.offset) << c.path;
    }
    EXPECT_STREQ(SourceBaseName("C:\\src\\vespera\\log\\log_file.cpp"), "log_file.cpp");
    EXPECT_STREQ(SourceBaseName("C:\\src\\vespera\\log\\"), "");
}
