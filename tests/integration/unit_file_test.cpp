// The unit file's text and the quoting of the executable path for ExecStart=.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/integration/scratch_directory.h"

#include "platform/linux/unit_file.h"

TEST(UnitFile, ExecStartWordKeepsThePathExactlyThatPath) {
    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"/usr/sbin/vespera", "\"/usr/sbin/vespera\""},
        {"/opt/my tools/vespera", "\"/opt/my tools/vespera\""},
        {"/opt/a\"b/vespera", "\"/opt/a\\\"b/vespera\""},
        {"/opt/a\\b/vespera", "\"/opt/a\\\\b/vespera\""},
        {"/opt/100%/vespera", "\"/opt/100%%/vespera\""},
        {"/opt/a;b $HOME/v", "\"/opt/a;b $HOME/v\""},
        {"/opt/new\nline/v", "\"/opt/new\\x0aline/v\""},
        {"/opt/\xE3\x82\xB5/v", "\"/opt/\xE3\x82\xB5/v\""},
    };
    for (const Case& c : cases) EXPECT_EQ(ExecStartWord(c.path), c.expected) << c.path;
}

TEST(UnitFile, IsANotifyServiceWithoutAnInstallSection) {
    const std::string text = UnitFileText("Vespera", "/opt/my tools/vespera");
    EXPECT_EQ(text,
              "[Unit]\nDescription=Vespera\n\n[Service]\nType=notify\n"
              "ExecStart=\"/opt/my tools/vespera\"\n");
    EXPECT_EQ(text.find("[Install]"), std::string::npos);
    EXPECT_EQ(UnitFileText("50% \nname", "/v").find("Description=50%% name\n"), 7u);
}

// What the check says of a path, and what systemd itself makes of a unit that starts a real
// executable at that path (`systemd-analyze verify`, when it is installed).
TEST(UnitFile, ExecStartPathAcceptedAgreesWithSystemd) {
    struct Case {
        std::string name;  // the directory's name in the scratch directory
        bool accepted;
    };
    const Case cases[] = {
        {"plain", true},          {"my tools", true},      {"100%", true},
        {"a;b $x*", true},        {"\xE3\x82\xB5", true},  {"a\"b", false},
        {"a'b", false},           {"a\\b", false},         {"new\nline", false},
        {"tab\tx", false},        {"del\x7f", false},      {"bad\xff\xfe", false},
        {"long\xC0\xAF", false},  {"cut\xE3\x82", false},
    };
    EXPECT_FALSE(ExecStartPathAccepted("relative/vespera"));
    EXPECT_FALSE(ExecStartPathAccepted(""));
    ScratchDirectory scratch;
    ASSERT_TRUE(scratch.ok());
    const bool haveSystemd = std::system("command -v systemd-analyze > /dev/null 2>&1") == 0;
    const std::string unit = scratch / "check.service";
    const std::string verify = "systemd-analyze verify '" + unit + "' > /dev/null 2>&1";
    for (const Case& c : cases) {
        const std::string directory = scratch / c.name;
        const std::string path = directory + "/vespera";
        EXPECT_EQ(ExecStartPathAccepted(path), c.accepted) << c.name;
        if (!haveSystemd) continue;
        std::filesystem::create_directory(directory);
        std::filesystem::copy_file("/bin/true", path);
        std::ofstream(unit, std::ios::trunc) << UnitFileText("Vespera", path);
        EXPECT_EQ(std::system(verify.c_str()) == 0, c.accepted) << "systemd on " << c.name;
    }
}
