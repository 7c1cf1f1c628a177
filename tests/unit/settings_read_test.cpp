// ReadSettings over the fakes: the ini path, the reading order, the stored values and the lines
// that echo them into the log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/narrow_text.h"
#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/unit/log_lines.h"

namespace {

const char kLogPath[] = "/opt/vespera/vespera.log";

// Each test gets its own fixture object, so files, keys and settings start empty. The platform is
// declared first because the module is built from fake.os and must not outlive it.
class ReadSettingsTest : public ::testing::Test {
protected:
    FakePlatform fake;
    ServiceModule module{fake.os};

    // The bodies of the log's lines, after checking that each is a LOG line of this reader.
    std::vector<std::string> LoggedBodies() {
        std::vector<std::string> bodies;
        for (const std::string& line : SplitLines(fake.files.Content(kLogPath))) {
            const LogLine parsed = ParseLogLine(line);
            // EXPECT is used because the ASSERT macros return without a value and cannot stand in
            // a function that returns one.
            EXPECT_TRUE(parsed.ok) << line;
            // One stamp for all lines relies on the fake clock standing still while the settings
            // are read.
            EXPECT_EQ(parsed.stamp, "2026.12.22 12:00:00");
            // A warning would fail here, so tests that use this helper must set only values that
            // raise none.
            EXPECT_EQ(parsed.tag, "LOG");
            // The source name is padded with blanks to 20 characters, which keeps the bodies in
            // one column.
            EXPECT_EQ(parsed.source, "read_settings.cpp   ");
            bodies.push_back(parsed.body);
        }
        return bodies;
    }
};

TEST_F(ReadSettingsTest, FullFileIsStoredAndLoggedByteForByte) {
    // The slots are filled with gaps to show that a value keeps the index of its key. "Lab%d%s"
    // must come through unchanged: used as a format string, it would ask for arguments that are
    // not there.
    const std::vector<std::pair<std::string, std::string>> file = {
        {"Logging", "2"},
        {"ShutdownDay", "-3"},
        {"ShutdownTime", "2359"},
        {"ShudownRange", "3"},
        {"ShutdownKind", "4"},
        {"ShutdownTrigger", "3"},
        {"StartTime", "730"},
        {"HostName00", "pc-01"},
        {"HostName07", "192.168.0.7"},
        {"HostName12", "Lab%d%s"},
        {"ProcName03", "Notepad.EXE"},
        {"ProcName09", "calc.exe"},
        {"CheckCycle", "7"},
        {"WaitTime", "30"},
        {"SocketTimeout", "500"},
    };
    for (const auto& [key, value] : file) fake.profile.Set(key, value);

    module.ReadSettings();

    const Settings& s = module.settings;
    EXPECT_EQ(s.Logging, 2);
    EXPECT_EQ(s.ShutdownDay, -3);
    EXPECT_EQ(s.ShutdownTime, 2359);
    EXPECT_EQ(s.ShudownRange, 3);
    // 23:59 plus 3 minutes is 23:62, which carries to 24:02 and wraps to 0:02, stored as the
    // number 2.
    EXPECT_EQ(s.ShutdownEndTime, 2);
    EXPECT_EQ(s.ShutdownKind, 4);
    EXPECT_EQ(s.ShutdownTrigger, 3);
    EXPECT_EQ(s.StartTime, 730);
    EXPECT_EQ(s.CheckCycle, 7u);
    EXPECT_EQ(s.WaitTime, 30u);
    EXPECT_EQ(s.SocketTimeout, 500);
    EXPECT_STREQ(s.HostName[0], "pc-01");
    EXPECT_STREQ(s.HostName[7], "192.168.0.7");
    EXPECT_STREQ(s.HostName[12], "Lab%d%s");
    // The neighbours of the filled slots and the last slot stay empty, so no value has spilled
    // over.
    for (int i : {1, 6, 8, 11, 13, 49}) EXPECT_STREQ(s.HostName[i], "") << i;
    EXPECT_STREQ(s.ProcName[3], "notepad.exe");
    EXPECT_STREQ(s.ProcName[9], "calc.exe");
    EXPECT_STREQ(s.ProcName[0], "");
    // This counts the filled slots and is not an upper index: the names are in slots 3 and 9. A
    // loop that stopped at the count would miss both.
    EXPECT_EQ(s.ProcNameCount, 2);

    // The times are padded to four digits, so 730 is written as 0730 and the end time 2 as 0002.
    // The range has no line of its own and shows only in the end time. Empty slots are left out.
    const std::vector<std::string> expected = {
        " \n",
        " Vespera --- Start (v1.4.3.0)\n",
        "   Settings ---\n",
        "     Logging=2\n",
        "     ShutdownDay=-3\n",
        "     ShutdownTime=2359" VESPERA_TILDE "0002\n",
        "     ShutdownKind=4\n",
        "     ShutdownTrigger=3\n",
        "     StartTime=0730\n",
        "     HostName00=[pc-01]\n",
        "     HostName07=[192.168.0.7]\n",
        "     HostName12=[Lab%d%s]\n",
        "     ProcName03=[notepad.exe]\n",
        "     ProcName09=[calc.exe]\n",
        "     CheckCycle=7\n",
        "     WaitTime=30\n",
        "     SocketTimeout=500\n",
    };
    EXPECT_EQ(LoggedBodies(), expected);
}

TEST_F(ReadSettingsTest, MissingFileGivesEveryDefaultAndNoLogFile) {
    module.ReadSettings();

    const Settings& s = module.settings;
    EXPECT_EQ(s.Logging, 0);
    EXPECT_EQ(s.ShutdownDay, 0);
    EXPECT_EQ(s.ShutdownTime, 0);
    // The default range gives the end time below: 0 plus 3 minutes is 3.
    EXPECT_EQ(s.ShudownRange, 3);
    EXPECT_EQ(s.ShutdownEndTime, 3);
    EXPECT_EQ(s.ShutdownKind, 2);
    EXPECT_EQ(s.ShutdownTrigger, 1);
    EXPECT_EQ(s.StartTime, 800);
    EXPECT_EQ(s.CheckCycle, 5u);
    EXPECT_EQ(s.WaitTime, 20u);
    EXPECT_EQ(s.SocketTimeout, 1000);
    for (int i = 0; i < kHostSlots; ++i) EXPECT_STREQ(s.HostName[i], "") << i;
    for (int i = 0; i < kProcSlots; ++i) EXPECT_STREQ(s.ProcName[i], "") << i;
    EXPECT_EQ(s.ProcNameCount, 0);

    // The log object exists even when logging is off, so isOpen and not the pointer tells whether
    // there is a file. The assertion protects the access on the next line.
    ASSERT_NE(module.logFile, nullptr);
    EXPECT_EQ(module.logFile->isOpen, 0u);
    // No open was even tried, which an empty file list alone would not show.
    EXPECT_EQ(fake.files.opens, 0);
    EXPECT_TRUE(fake.files.files.empty());
}

TEST_F(ReadSettingsTest, DefaultsAreLoggedWhenOnlyTheLogIsConfigured) {
    fake.profile.Set("logging", "1");  // key names match ignoring case
    module.ReadSettings();
    // No slot is set, so the list goes from StartTime straight to CheckCycle without any host or
    // program line.
    const std::vector<std::string> expected = {
        " \n",
        " Vespera --- Start (v1.4.3.0)\n",
        "   Settings ---\n",
        "     Logging=1\n",
        "     ShutdownDay=0\n",
        "     ShutdownTime=0000" VESPERA_TILDE "0003\n",
        "     ShutdownKind=2\n",
        "     ShutdownTrigger=1\n",
        "     StartTime=0800\n",
        "     CheckCycle=5\n",
        "     WaitTime=20\n",
        "     SocketTimeout=1000\n",
    };
    EXPECT_EQ(LoggedBodies(), expected);
}

TEST_F(ReadSettingsTest, ReadsEveryKeyOfTheSectionInOrderFromTheIniPath) {
    // No key is set, yet every one must be asked for: the reader goes through all the slots and
    // does not stop at the first empty one.
    module.ReadSettings();
    std::vector<std::string> expected = {"Logging",         "ShutdownDay",  "ShutdownDays",
                                         "ShutdownTime",    "ShudownRange", "ShutdownKind",
                                         "ShutdownTrigger", "StartTime"};
    // The longest key made here, such as HostName49, needs 11 bytes with its NUL.
    char key[16];
    for (int i = 0; i < kHostSlots; ++i) {
        std::snprintf(key, sizeof key, "HostName%02d", i);
        expected.push_back(key);
    }
    // All the host slots are read before the first program slot; the two lists are not
    // interleaved.
    for (int i = 0; i < kProcSlots; ++i) {
        std::snprintf(key, sizeof key, "ProcName%02d", i);
        expected.push_back(key);
    }
    for (const char* last :
         {"CheckCycle", "WaitTime", "SocketTimeout", "NoticeMinutes", "WakeTime"})
        expected.push_back(last);
    // The check of the file reads after the settings are read.
    ASSERT_GE(fake.profile.keysRead.size(), expected.size());
    // Only the front of the record is compared, because later reads add to it. The size check
    // before it keeps the end iterator within the list.
    EXPECT_EQ(std::vector<std::string>(
                  fake.profile.keysRead.begin(),
                  fake.profile.keysRead.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    EXPECT_EQ(fake.profile.lastSection, "Settings");
    EXPECT_EQ(fake.profile.lastPath, "/opt/vespera/vespera.ini");
}

TEST_F(ReadSettingsTest, IniPathReplacesOnlyTheFileNamesExtension) {
    struct Case {
        const char* modulePath;
        const char* iniPath;
    };
    // Only the last dot after the last separator starts an extension: "vespera.old.exe" loses just
    // ".exe", and the dots in "vespera-1.4" and "Tools.d" are left alone. Both kinds of slash
    // count as separators.
    const Case cases[] = {
        {"/opt/vespera/vespera", "/opt/vespera/vespera.ini"},
        {"/opt/vespera/vespera.bin", "/opt/vespera/vespera.ini"},
        {"/opt/vespera-1.4/vespera", "/opt/vespera-1.4/vespera.ini"},
        {"/opt/vespera/vespera.old.exe", "/opt/vespera/vespera.old.ini"},
        {"C:\\Program Files\\Vespera\\Vespera.exe", "C:\\Program Files\\Vespera\\Vespera.ini"},
        {"C:\\Tools.d\\Vespera", "C:\\Tools.d\\Vespera.ini"},
    };
    for (const Case& c : cases) {
        FakePlatform local;
        local.runtime.modulePath = c.modulePath;
        ServiceModule m(local.os);
        m.ReadSettings();
        EXPECT_STREQ(m.settings.IniPath, c.iniPath) << c.modulePath;
    }
}

// A path whose ini name does not fit is no path: nothing is read, never a cut name.
TEST_F(ReadSettingsTest, IniPathThatDoesNotFitIsNoPath) {
    struct Case {
        std::string modulePath;
        bool fits;
    };
    // In the first case the path has 1 + kPathSize - 6 characters; ".ini" brings it to kPathSize -
    // 1, and the NUL fills the buffer. One more character leaves no room for the NUL.
    const Case cases[] = {
        {"/" + std::string(kPathSize - 6, 'v'), true},   // ".ini" and the NUL just fit
        {"/" + std::string(kPathSize - 5, 'v'), false},  // one byte short
        {"/" + std::string(kPathSize - 2, 'v'), false},  // the longest path the buffer takes
        {"/" + std::string(kPathSize, 'v'), false},      // beyond the buffer
    };
    for (const Case& c : cases) {
        FakePlatform local;
        local.runtime.modulePath = c.modulePath;
        ServiceModule m(local.os);
        m.ReadSettings();
        // A path that does not fit leaves IniPath empty, so code that uses it must expect an empty
        // text.
        const std::string expected = c.fits ? c.modulePath + ".ini" : "";
        EXPECT_EQ(std::string(m.settings.IniPath), expected) << c.modulePath.size();
    }
}

TEST_F(ReadSettingsTest, ProgramNamesAreLowerCasedByCharacterAndCounted) {
    struct Case {
        const char* value;
        const char* stored;
    };
    // The literal is split after \x41 because the B that follows is a hex digit and would become
    // part of the escape. Lowering byte by byte would turn the trail byte 0x41 into 0x61, which is
    // another character. The bytes 0xC4 and 0xD6 are capital letters in Latin-1, so lowering by
    // that table would change them.
    const Case cases[] = {
        {"NOTEPAD.EXE", "notepad.exe"},
        {"Mixed-Case_09.Exe", "mixed-case_09.exe"},
        {"\x83\x41"
         "B.EXE",
         "\x83\x41"
         "b.exe"},                         // the trail byte 'A' of a double-byte character stays
        {"\xC4\xD6.exe", "\xC4\xD6.exe"},  // single-byte katakana have no case
    };
    int index = 0;
    for (const Case& c : cases) {
        char key[16];
        // The four names go to the odd slots 1, 3, 5 and 7, which leaves an empty slot before
        // each.
        std::snprintf(key, sizeof key, "ProcName%02d", index * 2 + 1);
        fake.profile.Set(key, c.value);
        ++index;
    }
    // One reading takes in all four names, so the count below covers them together.
    module.ReadSettings();
    index = 0;
    for (const Case& c : cases) {
        EXPECT_STREQ(module.settings.ProcName[index * 2 + 1], c.stored) << c.value;
        EXPECT_STREQ(module.settings.ProcName[index * 2], "");
        ++index;
    }
    // Four names are counted although the highest slot in use is 7.
    EXPECT_EQ(module.settings.ProcNameCount, 4);
}

TEST_F(ReadSettingsTest, TextsAreCutTo31Characters) {
    const std::string longName(40, 'h');
    fake.profile.Set("HostName05", longName);
    // Capitals show that the cut and the lowering both apply to the same name.
    fake.profile.Set("ProcName02", std::string(40, 'P'));
    module.ReadSettings();
    EXPECT_EQ(std::string(module.settings.HostName[5]), longName.substr(0, 31));
    EXPECT_EQ(std::string(module.settings.ProcName[2]), std::string(31, 'p'));
}

// CheckCycle is a divisor and SocketTimeout a wait: the values that cannot serve are replaced,
// and the log shows what is stored. Other values are stored unchecked.
TEST_F(ReadSettingsTest, UnusableCycleAndTimeoutAreReplacedAndTheStoredValueLogged) {
    struct Case {
        const char* checkCycle;
        const char* socketTimeout;
        uint32_t storedCycle;
        int32_t storedTimeout;
        const char* cycleLine;
        const char* timeoutLine;
    };
    // A cycle of 0 becomes 1, and a timeout of 0 or below becomes 1000. A cycle of -2 is kept: it
    // is stored unsigned as 4294967294 but logged as -2.
    const Case cases[] = {
        {"0", "0", 1u, 1000, "     CheckCycle=1\n", "     SocketTimeout=1000\n"},
        {"1", "-5", 1u, 1000, "     CheckCycle=1\n", "     SocketTimeout=1000\n"},
        {"-2", "1", static_cast<uint32_t>(-2), 1, "     CheckCycle=-2\n", "     SocketTimeout=1\n"},
        {"60", "250", 60u, 250, "     CheckCycle=60\n", "     SocketTimeout=250\n"},
    };
    for (const Case& c : cases) {
        FakePlatform local;
        // Logging has to be on, or there would be no lines to compare.
        local.profile.Set("Logging", "2");
        local.profile.Set("CheckCycle", c.checkCycle);
        local.profile.Set("SocketTimeout", c.socketTimeout);
        ServiceModule m(local.os);
        m.ReadSettings();
        EXPECT_EQ(m.settings.CheckCycle, c.storedCycle) << c.checkCycle;
        EXPECT_EQ(m.settings.SocketTimeout, c.storedTimeout) << c.socketTimeout;
        // The settings lines; a warning about the value may follow them.
        std::vector<std::string> lines;
        for (const std::string& line : SplitLines(local.files.Content(kLogPath))) {
            // Warnings are dropped so that the positions counted from the end below hold.
            if (ParseLogLine(line).tag == "LOG") lines.push_back(line);
        }
        // The size is unsigned, so with fewer than three lines the index size() - 3 would wrap
        // round to a huge number.
        ASSERT_GE(lines.size(), 3u);
        // The list ends with CheckCycle, WaitTime and SocketTimeout, so the cycle is third from
        // the end. A new line at the end of the list would shift both checks.
        EXPECT_EQ(ParseLogLine(lines[lines.size() - 3]).body, c.cycleLine);
        EXPECT_EQ(ParseLogLine(lines.back()).body, c.timeoutLine);
    }
}

// The lines are at level LOG: a threshold above it keeps the file but writes none of them.
TEST_F(ReadSettingsTest, LoggingThresholdDecidesFileAndLines) {
    struct Case {
        const char* logging;
        bool fileExists;
        bool linesWritten;
    };
    // Only 0 means no file. With -1 the file is opened and the lines are written, since the
    // threshold lies below every level. The lines pass at 2 and stop at 3.
    const Case cases[] = {
        {"0", false, false}, {"1", true, true},  {"2", true, true},  {"3", true, false},
        {"4", true, false},  {"5", true, false}, {"-1", true, true},
    };
    for (const Case& c : cases) {
        FakePlatform local;
        local.profile.Set("Logging", c.logging);
        ServiceModule m(local.os);
        m.ReadSettings();
        EXPECT_EQ(local.files.Exists(kLogPath), c.fileExists) << c.logging;
        // A threshold outside 0 to 4 is itself named, in a WRN line: only LOG lines count here.
        const bool written = local.files.Exists(kLogPath) &&
                             local.files.Content(kLogPath).find("-LOG-") != std::string::npos;
        // A missing file counts as not written, and its content is not asked for in that case.
        EXPECT_EQ(written, c.linesWritten) << c.logging;
    }
}

// A second reading starts a new log: the earlier one is closed first.
TEST_F(ReadSettingsTest, ReadingAgainReplacesTheLog) {
    fake.profile.Set("Logging", "2");
    module.ReadSettings();
    // The fixed clock and the unchanged keys make the second reading write the same number of
    // bytes, so one length can serve for both.
    const size_t firstLength = fake.files.Content(kLogPath).size();
    module.ReadSettings();
    // A log left open by the first reading would show up as a second stream.
    EXPECT_EQ(fake.files.streams.size(), 1u);
    // Twice the length shows that the second log is appended to the file and that the earlier
    // lines are kept.
    EXPECT_EQ(fake.files.Content(kLogPath).size(), 2 * firstLength);
}

}  // namespace
