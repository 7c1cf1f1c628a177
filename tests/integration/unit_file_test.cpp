// The unit file's text and the quoting of the executable path for ExecStart=.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

namespace {

// The lines of a unit that are settings (neither blank nor comments).
std::vector<std::string> SettingLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST(UnitFile, IsANotifyServiceThatCanBeEnabled) {
    const std::string text = UnitFileText("Vespera", "/opt/my tools/vespera", "/var/lib/v/reg");
    const std::vector<std::string> lines = SettingLines(text);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[Unit]");
    EXPECT_EQ(lines[1], "Description=Vespera");
    for (const char* line :
         {"Type=notify", "ExecStart=\"/opt/my tools/vespera\"", "Restart=on-failure",
          "ExecReload=/bin/kill -HUP $MAINPID", "WatchdogSec=180", "Wants=network-online.target",
          "After=network-online.target", "[Install]", "WantedBy=multi-user.target"}) {
        EXPECT_TRUE(Has(lines, line)) << line << "\n" << text;
    }
    // The install section comes last: every setting after it belongs to it.
    EXPECT_EQ(lines[lines.size() - 2], "[Install]");
    EXPECT_EQ(UnitFileText("50% \nname", "/v", "/r").find("Description=50%% name\n"), 7u);
}

TEST(UnitFile, WritesOnlyBesideTheExecutableInTheRegistryAndTheWakeAlarm) {
    struct Case {
        std::string executable;
        std::string registry;
        std::string writable;
        std::string home;
    };
    // Of /sys, which stays read-only, only the wake alarm (when the machine has one).
    const std::string kAlarm = " \"-/sys/class/rtc/rtc0/wakealarm\"";
    const Case cases[] = {
        {"/opt/vespera/vespera", "/var/lib/vespera/registry",
         "ReadWritePaths=\"/opt/vespera\" \"-/var/lib/vespera/registry\"" + kAlarm,
         "ProtectHome=yes"},
        {"/opt/my \"tools\"/v", "/srv/100%",
         "ReadWritePaths=\"/opt/my \\\"tools\\\"\" \"-/srv/100%%\"" + kAlarm, "ProtectHome=yes"},
        {"/vespera", "/r", "ReadWritePaths=\"/\" \"-/r\"" + kAlarm, "ProtectHome=yes"},
        {"/home/ann/bin/vespera", "/r", "ReadWritePaths=\"/home/ann/bin\" \"-/r\"" + kAlarm,
         "ProtectHome=read-only"},
        {"/root/vespera", "/r", "ReadWritePaths=\"/root\" \"-/r\"" + kAlarm,
         "ProtectHome=read-only"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines =
            SettingLines(UnitFileText("Vespera", c.executable, c.registry));
        EXPECT_TRUE(Has(lines, c.writable)) << c.executable;
        EXPECT_TRUE(Has(lines, c.home)) << c.executable;
        EXPECT_TRUE(Has(lines, "ProtectSystem=strict")) << c.executable;
        EXPECT_TRUE(Has(lines, "ProtectKernelTunables=yes")) << c.executable;
        // The mark of an announced shutdown outlives the process, for the next start to find.
        EXPECT_TRUE(Has(lines, "RuntimeDirectory=vespera")) << c.executable;
        EXPECT_TRUE(Has(lines, "RuntimeDirectoryPreserve=yes")) << c.executable;
    }
}

// The packaged layout writes its registry and log in the directories systemd makes for the unit,
// never the program's folder (which holds the executable the unit runs).
TEST(UnitFile, PackagedLayoutWritesOnlyItsStateAndLogDirectories) {
    struct Case {
        std::string registry;
        std::string writable;
    };
    const std::string kAlarm = "\"-/sys/class/rtc/rtc0/wakealarm\"";
    const Case cases[] = {
        {"/var/lib/vespera/registry", "ReadWritePaths=" + kAlarm},
        {"/var/lib/vespera", "ReadWritePaths=" + kAlarm},
        {"/var/lib/vespera/a/b", "ReadWritePaths=" + kAlarm},
        // A registry set elsewhere by the environment is named.
        {"/var/lib/vespera-old", "ReadWritePaths=\"-/var/lib/vespera-old\" " + kAlarm},
        {"/srv/100%", "ReadWritePaths=\"-/srv/100%%\" " + kAlarm},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = SettingLines(
            UnitFileText("Vespera", "/usr/sbin/vespera", c.registry, UnitLayout::Packaged));
        EXPECT_TRUE(Has(lines, c.writable)) << c.registry;
        for (const char* line :
             {"ProtectSystem=strict", "StateDirectory=vespera", "LogsDirectory=vespera",
              "RuntimeDirectory=vespera", "ExecStart=\"/usr/sbin/vespera\"", "ProtectHome=yes"}) {
            EXPECT_TRUE(Has(lines, line)) << line << " for " << c.registry;
        }
        for (const std::string& line : lines) {
            if (line.rfind("ExecStart=", 0) == 0) continue;
            EXPECT_EQ(line.find("/usr/sbin"), std::string::npos) << line;
        }
    }
    // The other layout makes no directories of its own.
    for (const std::string& line : SettingLines(UnitFileText("V", "/opt/v/v", "/r"))) {
        EXPECT_NE(line.rfind("StateDirectory=", 0), 0u) << line;
        EXPECT_NE(line.rfind("LogsDirectory=", 0), 0u) << line;
    }
}

TEST(UnitFile, KeepsOnlyTheCapabilitiesAndFamiliesTheJobUses) {
    const std::vector<std::string> lines = SettingLines(UnitFileText("V", "/opt/v/v", "/r"));
    for (const char* line :
         {"CapabilityBoundingSet=CAP_NET_RAW CAP_SYS_PTRACE",
          "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6", "NoNewPrivileges=yes",
          "PrivateTmp=yes", "PrivateDevices=yes", "SystemCallFilter=@system-service"}) {
        EXPECT_TRUE(Has(lines, line)) << line;
    }
    // Nothing that would hide processes, the network or root's rights from the job.
    for (const std::string& line : lines) {
        for (const char* absent : {"User=", "DynamicUser=", "PrivateUsers=", "ProtectProc=",
                                   "PrivateNetwork=", "IPAddressDeny="}) {
            EXPECT_NE(line.rfind(absent, 0), 0u) << line;
        }
    }
}

// The unit's exposure as systemd rates it (`systemd-analyze security`, when it is installed)
// stays at 2.1: the address families that only some probes need come by a drop-in.
TEST(UnitFile, ExposureDoesNotRiseAboveItsLevel) {
    if (std::system("command -v systemd-analyze > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no systemd-analyze";
    ScratchDirectory scratch;
    ASSERT_TRUE(scratch.ok());
    const std::string unit = scratch / "vespera.service";
    std::ofstream(unit, std::ios::trunc) << UnitFileText("Vespera", "/usr/sbin/vespera", "/r");
    const std::string rate =
        "systemd-analyze security --offline=true --threshold=21 '" + unit + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(rate.c_str()), 0) << "exposure above 2.1";
}

// What the check says of a path, and what systemd itself makes of a unit that starts a real
// executable at that path (`systemd-analyze verify`, when it is installed).
TEST(UnitFile, ExecStartPathAcceptedAgreesWithSystemd) {
    struct Case {
        std::string name;  // the directory's name in the scratch directory
        bool accepted;
    };
    const Case cases[] = {
        {"plain", true},         {"my tools", true},     {"100%", true},     {"a;b $x*", true},
        {"\xE3\x82\xB5", true},  {"a\"b", false},        {"a'b", false},     {"a\\b", false},
        {"new\nline", false},    {"tab\tx", false},      {"del\x7f", false}, {"bad\xff\xfe", false},
        {"long\xC0\xAF", false}, {"cut\xE3\x82", false},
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
        for (UnitLayout layout : {UnitLayout::BesideExecutable, UnitLayout::Packaged}) {
            std::ofstream(unit, std::ios::trunc)
                << UnitFileText("Vespera", path, scratch.path(), layout);
            EXPECT_EQ(std::system(verify.c_str()) == 0, c.accepted) << "systemd on " << c.name;
        }
    }
}
