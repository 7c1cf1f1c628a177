// The start-up warning for own files that others may write: one WRN line after the settings and
// one event-log warning for the settings file and for the executable's directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

std::vector<std::string> WarningLines(const std::string& log) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < log.size()) {
        const size_t end = log.find('\n', start);
        const std::string line = log.substr(start, end - start);
        if (line.find("-WRN-") != std::string::npos) lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

TEST(WritableWarning, NamesEachOwnFileOthersMayWrite) {
    struct Case {
        const char* name;
        bool ini, directory;
        std::vector<std::string> expected;  // the warnings' texts, in order
    };
    const std::string ini = "Settings file writable by others: /opt/vespera/vespera.ini";
    const std::string dir = "Program directory writable by others: /opt/vespera";
    const Case cases[] = {
        {"neither", false, false, {}},
        {"settings file", true, false, {ini}},
        {"directory", false, true, {dir}},
        {"both", true, true, {ini, dir}},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        fake.profile.Set("Logging", "2");
        if (c.ini) fake.files.writableByOthers.insert("/opt/vespera/vespera.ini");
        if (c.directory) fake.files.writableByOthers.insert("/opt/vespera");
        ServiceModule module(fake.os);
        module.runningAsService = true;
        module.ReadSettings();
        module.WarnWritableOwnFiles();

        std::vector<std::string> reported;
        for (const auto& entry : fake.eventLog.entries) {
            EXPECT_EQ(entry.type, 2u) << c.name;  // EVENTLOG_WARNING_TYPE
            reported.push_back(entry.text);
        }
        EXPECT_EQ(reported, c.expected) << c.name;

        const std::vector<std::string> lines =
            WarningLines(fake.files.Content("/opt/vespera/vespera.log"));
        ASSERT_EQ(lines.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string path = c.expected[i].substr(c.expected[i].find(": ") + 2);
            EXPECT_NE(lines[i].find("writable_warning.cpp"), std::string::npos) << c.name;
            EXPECT_NE(lines[i].find("     Warning --- "), std::string::npos) << c.name;
            EXPECT_NE(lines[i].find("[" + path + "]"), std::string::npos) << c.name;
        }
    }
}

// The directory is the executable's path up to its last separator, found by whole characters: a
// Shift-JIS character whose trail byte is 0x5C ('\\') ends no directory.
TEST(WritableWarning, NamesTheDirectoryUpToTheLastWholeSeparator) {
    struct Case {
        const char* program;
        const char* directory;
    };
    const Case cases[] = {
        {"C:\\Vespera\\vespera.exe", "C:\\Vespera"},
        {"C:\\Vespera\\\x95\x5C.exe", "C:\\Vespera"},   // the file's name has the trail byte
        {"C:\\\x95\x5C\\vespera.exe", "C:\\\x95\x5C"},  // the directory's name has it
        {"/opt/vespera/vespera", "/opt/vespera"},
        {"/vespera", "/"},
    };
    for (const Case& c : cases) {
        FakePlatform fake;  // its narrow charset is Shift-JIS
        fake.runtime.modulePath = c.program;
        fake.files.writableByOthers.insert(c.directory);
        ServiceModule module(fake.os);
        module.runningAsService = false;
        module.WarnWritableOwnFiles();
        EXPECT_EQ(fake.console.out,
                  std::string("Program directory writable by others: ") + c.directory + "\n")
            << c.program;
    }
}

TEST(WritableWarning, GoesToStandardOutputInADirectRun) {
    FakePlatform fake;
    fake.files.writableByOthers.insert("/opt/vespera");
    ServiceModule module(fake.os);
    module.runningAsService = false;
    module.ReadSettings();
    module.WarnWritableOwnFiles();
    EXPECT_EQ(fake.console.out, "Program directory writable by others: /opt/vespera\n");
    EXPECT_TRUE(fake.eventLog.entries.empty());
}

}  // namespace
