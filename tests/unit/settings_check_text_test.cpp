// The settings check over names in Shift-JIS and UTF-8: a trail byte 0x5C is no directory, and
// the length limit counts characters and shows what is read whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

// Joins whole characters, so the count passed in is a count of characters: Times(kNouSjis, 31)
// gives 31 characters in 62 bytes. A count of zero gives an empty text.
std::string Times(const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

// Runs one key and value through a fresh platform and module, so no case sees the settings of
// another. The charset and the key must be in place before ReadSettingsValues, and CheckSettings
// then judges what that reading stored.
std::vector<std::string> Check(bool utf8, const std::string& key, const std::string& value) {
    FakePlatform fake;
    fake.text.charset = utf8 ? NarrowCharset::Utf8() : NarrowCharset::ShiftJis();
    fake.profile.Set(key, value);
    ServiceModule module(fake.os);
    module.ReadSettingsValues();
    std::vector<std::string> problems;
    // Each text is copied into a std::string as it arrives, so the returned list outlives the
    // module and its buffers.
    TextSinkOf sink([&](const char* text) { problems.push_back(text); });
    module.CheckSettings(false, sink);
    return problems;
}

// 表示.exe, ソフト.exe, 能力: each first character ends in 0x5C in Shift-JIS.
const std::string kHyoujiSjis = "\x95\x5C\x8E\xA6.exe";
// A hex escape swallows every hex digit after it. The dot ends \x67 here; a name going on with a
// letter from a to f would need a split literal.
const std::string kSoftSjis = "\x83\x5C\x83\x74\x83\x67.exe";
const std::string kNouSjis = "\x94\x5C";
const std::string kASjis = "\x83\x41";

}  // namespace

TEST(SettingsCheckText, NamesThatFitAndHoldNoDirectoryAreNoProblem) {
    // The lengths lie on both sides of 31 bytes while staying within 31 characters. Sixteen
    // double-byte characters take 32 bytes and must still pass, which a limit counted in bytes
    // would refuse.
    const struct {
        bool utf8;
        std::string key;
        std::string value;
    } cases[] = {
        {false, "ProcName00", kHyoujiSjis},
        {false, "ProcName01", kSoftSjis},
        {false, "ProcName02", Times(kNouSjis, 31)},      // 62 bytes
        {false, "ProcName03", Times(kASjis, 15) + "x"},  // 31 bytes
        {false, "HostName04", Times(kASjis, 16)},        // 32 bytes
        {true, "ProcName05", "表示.exe"},
        {true, "ProcName06", Times("表", 31)},  // 93 bytes
        {true, "HostName07", Times("ä", 31)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Check(c.utf8, c.key, c.value), std::vector<std::string>{}) << c.value;
}

TEST(SettingsCheckText, ALongNameIsNamedWithTheWholeCharactersThatAreRead) {
    // The leading "a" shifts every pair to an odd offset: 32 characters take 63 bytes, and the 31
    // that are kept take 1 + 30 * 2 = 61. The UTF-8 case keeps 93 of its 120 bytes.
    const struct {
        bool utf8;
        std::string key;
        std::string value;
        std::string problem;
    } cases[] = {
        {false, "ProcName00", Times(kNouSjis, 32),
         "ProcName00 is longer than 31 characters: only \"" + Times(kNouSjis, 31) + "\" is read"},
        {false, "HostName01", "a" + Times(kASjis, 31),
         "HostName01 is longer than 31 characters: only \"a" + Times(kASjis, 30) + "\" is read"},
        {true, "ProcName02", Times("能", 40),
         "ProcName02 is longer than 31 characters: only \"" + Times("能", 31) + "\" is read"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Check(c.utf8, c.key, c.value), std::vector<std::string>{c.problem}) << c.key;
}

TEST(SettingsCheckText, ADirectoryIsNamedByItsSeparatorCharacters) {
    // The path holds four bytes 0x5C, but only two of them are separators; the other two are trail
    // bytes.
    const std::string path =
        "C:\\" + kSoftSjis.substr(0, 2) + "\\" + kHyoujiSjis;  // C:\ソ\表示.exe
    // The drive letter comes back in lower case because the stored program name is shown, not the
    // text of the file. The suggested name starts after the last real separator; a search for the
    // last byte 0x5C would start it in the middle of the name.
    const std::vector<std::string> expected = {"ProcName00=c:\\" + kSoftSjis.substr(0, 2) + "\\" +
                                               kHyoujiSjis +
                                               " holds a directory: only a program's file name "
                                               "matches, as " +
                                               kHyoujiSjis};
    EXPECT_EQ(Check(false, "ProcName00", path), expected);
}

TEST(SettingsCheckText, AValueShownInAProblemEndsOnACharacterBoundary) {
    const std::string so = "\x83\x5C";  // ソ: its trail byte is 0x5C
    // The digit puts the pairs at odd offsets. The text shown is 1 + 31 * 2 = 63 bytes long; a cut
    // at 64 would leave a lone lead byte 0x83 at the end.
    const std::vector<std::string> time = Check(false, "ShutdownTime", "2" + Times(so, 40));
    EXPECT_EQ(time, std::vector<std::string>{"ShutdownTime=2" + Times(so, 31) +
                                             ": only the number 2 is read, the rest is passed "
                                             "over"});
    const std::vector<std::string> key = Check(false, "x" + Times(so, 40), "1");
    // Stops the test before key[0] would be read from an empty list.
    ASSERT_EQ(key.size(), 1u);
    // Only the part before " is not read" is compared, so the wording after it may change without
    // breaking this test.
    EXPECT_EQ(key[0].substr(0, key[0].find(" is not read")), "Unknown key x" + Times(so, 31));
}

TEST(SettingsCheckText, ASettingsLineShowsANameOf31FourByteCharactersWhole) {
    FakePlatform fake;
    fake.text.charset = NarrowCharset::Utf8();
    const std::string name = Times("\xF0\x9F\x93\xA6", 31);  // 124 bytes
    fake.profile.Set("ProcName00", name);
    fake.profile.Set("HostName00", name);
    ServiceModule module(fake.os);
    module.ReadSettingsValues();
    std::vector<std::string> lines;
    TextSinkOf sink([&](const char* text) { lines.push_back(text); });
    module.ListSettings(sink);
    // The whole line is matched, closing bracket included, so a name cut short anywhere fails.
    // Other lines may stand around it.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ProcName00=[" + name + "]"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "HostName00=[" + name + "]"), lines.end());
}

TEST(SettingsCheckText, TheIniPathFollowsTheLastSeparatorThatIsACharacter) {
    const std::string so = "\x83\x5C";  // ソ: its trail byte is 0x5C
    // No charset is set, so the cases need the fake's default to take 0x83 0x5C as one character.
    // In the second, a trail byte taken for a separator would hide the dot before it, and ".ini"
    // would be appended instead of replacing the extension. In the third, the dot belongs to a
    // directory and must stay.
    const struct {
        std::string modulePath;
        std::string iniPath;
    } cases[] = {
        {"C:\\Tools\\vespera.exe", "C:\\Tools\\vespera.ini"},
        {"C:\\v1.2" + so, "C:\\v1.ini"},  // the extension ".2ソ" goes
        {"C:\\" + so + ".d\\vespera", "C:\\" + so + ".d\\vespera.ini"},
    };
    for (const auto& c : cases) {
        FakePlatform fake;
        fake.runtime.modulePath = c.modulePath;
        ServiceModule module(fake.os);
        module.ReadSettingsValues();
        EXPECT_EQ(std::string(module.settings.IniPath), c.iniPath) << c.modulePath;
    }
}
