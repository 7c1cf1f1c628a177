// The Linux settings-file reader on real files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/linux/profile.h"
#include "tests/integration/file_text.h"
#include "tests/integration/scratch_directory.h"

namespace {

const char kFile[] =
    "; a comment line\n"
    "[Other]\n"
    "Logging=9\n"
    "  [ settings ]  \n"
    "  logging = 2  \n"
    "Logging=3\n"
    "ShutdownDay=-3\n"
    "Quoted=\"  kept inside  \"\n"
    "Single='x'\n"
    "Unpaired=\"x'\n"
    "Empty=\n"
    "Blank =   \n"
    "Number=12abc\n"
    "Plus=+7\n"
    "Minus=-\n"
    "Letters=abc\n"
    "Wide=4294967297\n"
    "  ; Commented = 5\n"
    "NoEquals\n"
    "Tab\t=\ttabbed\t\n"
    "Long=0123456789012345678901234567890123456789\n"
    "Value=a=b\n"
    "[Next]\n"
    "StartTime=900\n"
    "[SETTINGS]\n"
    "StartTime=700\n";

TEST(LinuxProfile, ReadsIntegersByTheRulesOfTheFormat) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = WriteFileText(dir / "vespera.ini", kFile);
    struct Case {
        const char* section;
        const char* key;
        int32_t defaultValue;
        int32_t expected;
    };
    const Case cases[] = {
        {"Settings", "Logging", 0, 2},        // names ignore case, trimmed, first occurrence wins
        {"Other", "Logging", 0, 9},
        {"Settings", "ShutdownDay", 0, -3},
        {"Settings", "Number", 5, 12},        // up to the first non-digit
        {"Settings", "Plus", 5, 7},
        {"Settings", "Minus", 5, 5},          // no digit: the default
        {"Settings", "Letters", 5, 5},
        {"Settings", "Empty", 5, 5},
        {"Settings", "Blank", 5, 5},
        {"Settings", "Wide", 5, 5},           // beyond 32 bits: the default
        {"Settings", "Commented", 5, 5},
        {"Settings", "Missing", 800, 800},
        {"Settings", "StartTime", 800, 800},  // only in a later section of the same name
        {"Next", "StartTime", 800, 900},
        {"Absent", "Logging", -1, -1},
    };
    LinuxProfile profile;
    for (const Case& c : cases) {
        EXPECT_EQ(profile.GetInt(c.section, c.key, c.defaultValue, path.c_str()), c.expected)
            << c.section << "/" << c.key;
    }
}

TEST(LinuxProfile, ReadsTextsTrimmedUnquotedAndCut) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = WriteFileText(dir / "vespera.ini", kFile);
    struct Case {
        const char* key;
        const char* defaultValue;
        uint32_t size;
        const char* expected;
    };
    const Case cases[] = {
        {"Quoted", "d", 32, "  kept inside  "},
        {"Single", "d", 32, "x"},
        {"Unpaired", "d", 32, "\"x'"},
        {"Empty", "d", 32, ""},               // present but empty is empty, not the default
        {"Tab", "d", 32, "tabbed"},
        {"Value", "d", 32, "a=b"},            // the first '=' ends the name
        {"NoEquals", "d", 32, "d"},
        {"Commented", "d", 32, "d"},
        {"Missing", "fallback", 32, "fallback"},
        {"Long", "d", 32, "0123456789012345678901234567890"},
        {"Missing", "0123456789012345678901234567890123456789", 32, "0123456789012345678901234567890"},
    };
    LinuxProfile profile;
    for (const Case& c : cases) {
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        const uint32_t copied =
            profile.GetString("Settings", c.key, c.defaultValue, buffer, c.size, path.c_str());
        EXPECT_STREQ(buffer, c.expected) << c.key;
        EXPECT_EQ(copied, std::strlen(c.expected)) << c.key;
        EXPECT_EQ(buffer[c.size], '#') << c.key;  // nothing written beyond the given size
    }
}

TEST(LinuxProfile, MissingFileGivesTheDefaults) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir / "absent.ini";
    LinuxProfile profile;
    EXPECT_EQ(profile.GetInt("Settings", "ShudownRange", 3, path.c_str()), 3);
    char buffer[32];
    EXPECT_EQ(profile.GetString("Settings", "HostName00", "", buffer, sizeof buffer, path.c_str()), 0u);
    EXPECT_STREQ(buffer, "");
}

TEST(LinuxProfile, ReadsWindowsLineEnds) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string path =
        WriteFileText(dir / "vespera.ini", "[Settings]\r\nLogging=2\r\nHostName00=pc-01\r\n");
    LinuxProfile profile;
    EXPECT_EQ(profile.GetInt("Settings", "Logging", 0, path.c_str()), 2);
    char buffer[32];
    profile.GetString("Settings", "HostName00", "", buffer, sizeof buffer, path.c_str());
    EXPECT_STREQ(buffer, "pc-01");
}

}  // namespace
