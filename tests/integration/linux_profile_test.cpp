// The Linux settings-file reader on real files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/linux/profile.h"
#include "tests/integration/file_text.h"
#include "tests/integration/scratch_directory.h"

namespace {

// Shared by the integer and the text test. `[ settings ]` and `[SETTINGS]` both match "Settings",
// but only the first is read. `Logging` also stands in `[Other]` with another value, so a reader
// that ignored sections would be caught.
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
    // The defaults are chosen to differ from what a wrong reading would give. `Wide` is 2^32 + 1,
    // which would become 1 if it were cut to 32 bits, and `StartTime` would give 700 if the later
    // `[SETTINGS]` were merged with the first section.
    const Case cases[] = {
        {"Settings", "Logging", 0, 2},  // names ignore case, trimmed, first occurrence wins
        {"Other", "Logging", 0, 9},
        {"Settings", "ShutdownDay", 0, -3},
        {"Settings", "Number", 5, 12},  // up to the first non-digit
        {"Settings", "Plus", 5, 7},
        {"Settings", "Minus", 5, 5},  // no digit: the default
        {"Settings", "Letters", 5, 5},
        {"Settings", "Empty", 5, 5},
        {"Settings", "Blank", 5, 5},
        {"Settings", "Wide", 5, 5},  // beyond 32 bits: the default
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
    // A size of 32 leaves room for 31 characters and the NUL, so the 40 digits of `Long` are cut
    // after the 31st, and a default that is too long is cut the same way. Quotes go only as a
    // matching pair, and blanks inside them stay because trimming applies to the outside.
    const Case cases[] = {
        {"Quoted", "d", 32, "  kept inside  "},
        {"Single", "d", 32, "x"},
        {"Unpaired", "d", 32, "\"x'"},
        {"Empty", "d", 32, ""},  // present but empty is empty, not the default
        {"Tab", "d", 32, "tabbed"},
        {"Value", "d", 32, "a=b"},  // the first '=' ends the name
        {"NoEquals", "d", 32, "d"},
        {"Commented", "d", 32, "d"},
        {"Missing", "fallback", 32, "fallback"},
        {"Long", "d", 32, "0123456789012345678901234567890"},
        {"Missing", "0123456789012345678901234567890123456789", 32,
         "0123456789012345678901234567890"},
    };
    LinuxProfile profile;
    for (const Case& c : cases) {
        char buffer[64];
        // The buffer is larger than the size passed on, and its filler makes a write past that
        // size visible.
        std::memset(buffer, '#', sizeof buffer);
        const uint32_t copied =
            profile.GetString("Settings", c.key, c.defaultValue, buffer, c.size, path.c_str());
        EXPECT_STREQ(buffer, c.expected) << c.key;
        // The returned count is that of the characters stored after any cut, without the NUL.
        EXPECT_EQ(copied, std::strlen(c.expected)) << c.key;
        EXPECT_EQ(buffer[c.size], '#') << c.key;  // nothing written beyond the given size
    }
}

TEST(LinuxProfile, MissingFileGivesTheDefaults) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir / "absent.ini";
    LinuxProfile profile;
    // A missing file gives the same answer as a missing key; FileStatus is what tells the two
    // apart.
    EXPECT_EQ(profile.GetInt("Settings", "ShudownRange", 3, path.c_str()), 3);
    // Left unfilled, so the empty default must still be stored as a NUL for the comparison below
    // to hold.
    char buffer[32];
    EXPECT_EQ(profile.GetString("Settings", "HostName00", "", buffer, sizeof buffer, path.c_str()),
              0u);
    EXPECT_STREQ(buffer, "");
}

TEST(LinuxProfile, ReadsWindowsLineEnds) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    // The carriage return must be dropped from the section line as well as from the values: kept,
    // it would make the text "pc-01\r".
    const std::string path =
        WriteFileText(dir / "vespera.ini", "[Settings]\r\nLogging=2\r\nHostName00=pc-01\r\n");
    LinuxProfile profile;
    EXPECT_EQ(profile.GetInt("Settings", "Logging", 0, path.c_str()), 2);
    char buffer[32];
    profile.GetString("Settings", "HostName00", "", buffer, sizeof buffer, path.c_str());
    EXPECT_STREQ(buffer, "pc-01");
}

// A byte-order mark is skipped only at the very start of the file.
TEST(LinuxProfile, SkipsALeadingByteOrderMark) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string marked =
        WriteFileText(dir / "marked.ini", "\xEF\xBB\xBF[Settings]\r\nShutdownTime=2200\r\n");
    // Here a line feed comes before the mark, so the mark's three bytes belong to the second line.
    // That line is then no section header, and the key below it belongs to no section.
    const std::string inside =
        WriteFileText(dir / "inside.ini", "\n\xEF\xBB\xBF[Settings]\nShutdownTime=2200\n");
    LinuxProfile profile;
    EXPECT_TRUE(profile.HasSection("Settings", marked.c_str()));
    EXPECT_EQ(profile.GetInt("Settings", "ShutdownTime", 0, marked.c_str()), 2200);
    EXPECT_FALSE(profile.HasSection("Settings", inside.c_str()));
    EXPECT_EQ(profile.GetInt("Settings", "ShutdownTime", 0, inside.c_str()), 0);
}

TEST(LinuxProfile, IntegersBeyondThirtyTwoBitsReadTheirDefault) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string path =
        WriteFileText(dir / "vespera.ini",
                      "[Settings]\nA=99999999999\nB=2147483647\nC=2147483648\nD=-2147483648\n"
                      "E=-2147483649\nF=00000000000000000000042\nG=4294967296\n");
    // B and D are the two ends of the 32-bit range and are read as they are; C and E lie one
    // beyond and give the default 7. F shows that the value counts and not the number of digits. G
    // is 2^32, which would read as 0 if it wrapped.
    const std::pair<const char*, int32_t> cases[] = {
        {"A", 7}, {"B", 2147483647}, {"C", 7}, {"D", INT32_MIN}, {"E", 7}, {"F", 42}, {"G", 7}};
    LinuxProfile profile;
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(profile.GetInt("Settings", key, 7, path.c_str()), expected) << key;
}

// Lines far longer than what is kept: the kept part is read, and the lines after them too.
TEST(LinuxProfile, ReadsLinesOfAnyLength) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    // Three MiB, used in turn as a value, a key name, a quoted value and a comment.
    const std::string longText(3 * 1024 * 1024, 'v');
    const std::string path =
        WriteFileText(dir / "vespera.ini", "[Settings]\nHostName00=" + longText + "\n" + longText +
                                               "=1\nQuoted=\"" + longText + "\"\n; " + longText +
                                               "\nShutdownTime=2200\n");
    LinuxProfile profile;
    char buffer[64];
    EXPECT_EQ(profile.GetString("Settings", "HostName00", "", buffer, 32, path.c_str()), 31u);
    EXPECT_EQ(std::string(buffer), std::string(31, 'v'));
    // The closing quote lies far beyond the kept part, so the opening one has to be dropped
    // without its partner being seen.
    profile.GetString("Settings", "Quoted", "", buffer, 32, path.c_str());
    EXPECT_EQ(std::string(buffer), std::string(31, 'v'));  // the quote dropped
    // This key follows all the long lines, so it is found only if each of them is passed over to
    // its real end.
    EXPECT_EQ(profile.GetInt("Settings", "ShutdownTime", 0, path.c_str()), 2200);
    char names[4096];
    profile.GetKeyNames("Settings", names, sizeof names, path.c_str());
    // The names are separated by NULs and this comparison stops at the first one, so it checks
    // only the first name of the list.
    EXPECT_STREQ(names, "HostName00");
}

TEST(LinuxProfile, TellsFileSectionAndKeys) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string path =
        WriteFileText(dir / "vespera.ini",
                      "[Other]\nOnlyThere=1\n[settings]\nLogging=2\nShutdownTimee=2200\nlogging=3\n"
                      "Empty=\n=nameless\nNoEquals\n[Settings]\nLater=1\n");
    LinuxProfile profile;
    EXPECT_EQ(profile.FileStatus(path.c_str()), 0u);
    // A missing file and a file in a missing directory both give 2, so a caller cannot tell them
    // apart by the status.
    EXPECT_EQ(profile.FileStatus((dir / "absent.ini").c_str()), 2u);
    EXPECT_EQ(profile.FileStatus((dir / "absent/x.ini").c_str()), 2u);
    EXPECT_EQ(profile.FileStatus(dir.path().c_str()), 5u);  // a directory is no file to read
    EXPECT_TRUE(profile.HasSection("SETTINGS", path.c_str()));
    EXPECT_TRUE(profile.HasSection("Other", path.c_str()));
    EXPECT_FALSE(profile.HasSection("Missing", path.c_str()));
    EXPECT_TRUE(profile.HasKey("Settings", "EMPTY", path.c_str()));
    EXPECT_FALSE(profile.HasKey("Settings", "OnlyThere", path.c_str()));
    EXPECT_FALSE(profile.HasKey("Settings", "Later", path.c_str()));  // a later section of the name

    char names[64];
    // Names come in file order. The second `logging` is a duplicate in another case and is left
    // out, as are the line with no name before its '=', the line without '=' and the keys of the
    // later section.
    const uint32_t length = profile.GetKeyNames("Settings", names, sizeof names, path.c_str());
    const char expected[] = "Logging\0ShutdownTimee\0Empty\0";
    // The length counts each name with its NUL but not the final NUL: 8 + 14 + 6 = 28. The
    // literal's own terminator is that final NUL, hence the - 1 here and the + 1 below.
    ASSERT_EQ(length, sizeof expected - 1);
    EXPECT_EQ(std::string(names, length + 1), std::string(expected, sizeof expected));
    // Only whole names fit: "Logging" and the final NUL need 9 characters.
    std::memset(names, '#', sizeof names);
    // After the 8 bytes of "Logging" and its NUL, the next name would need 14 more and the final
    // NUL, 23 in all, so with 12 the list ends after the first name.
    EXPECT_EQ(profile.GetKeyNames("Settings", names, 12, path.c_str()), 8u);
    EXPECT_EQ(std::string(names, 9), std::string("Logging\0\0", 9));
    // Index 12 is the first byte past the given size and must still hold the filler.
    EXPECT_EQ(names[12], '#');
}

}  // namespace
