// The build's file layout over the fakes: a layout that names the settings file and the log's
// directory puts them there whatever the executable's path; without one both stay beside it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "log/log_file.h"
#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

TEST(FileLayout, TheSettingsFileIsTheLayoutsOrElseBesideTheExecutable) {
    struct Case {
        std::string modulePath;
        std::string layoutSettingsFile;
        std::string iniPath;
    };
    const std::string tooLong = "/" + std::string(kPathSize + 10, 'v');
    const Case cases[] = {
        {"/usr/sbin/vespera", "/etc/vespera/vespera.ini", "/etc/vespera/vespera.ini"},
        {"/opt/vespera/vespera", "/etc/vespera/vespera.ini", "/etc/vespera/vespera.ini"},
        {"/usr/sbin/vespera", "/srv/v.d/other.conf", "/srv/v.d/other.conf"},
        // The layout does not need the executable's own path, which may not fit.
        {tooLong, "/etc/vespera/vespera.ini", "/etc/vespera/vespera.ini"},
        {"/usr/sbin/vespera", "", "/usr/sbin/vespera.ini"},
        {"/opt/vespera/vespera.bin", "", "/opt/vespera/vespera.ini"},
        {tooLong, "", ""},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        fake.runtime.modulePath = c.modulePath;
        fake.runtime.layoutSettingsFile = c.layoutSettingsFile;
        ServiceModule module(fake.os);
        module.ReadSettings();
        EXPECT_EQ(std::string(module.settings.IniPath), c.iniPath) << c.layoutSettingsFile;
        if (!c.iniPath.empty()) {
            EXPECT_EQ(fake.profile.lastPath, c.iniPath) << c.layoutSettingsFile;
        }
    }
}

TEST(FileLayout, TheLogIsInTheLayoutsDirectoryUnlessTheSettingsNameAnother) {
    struct Case {
        std::string layoutLogDirectory;
        int32_t dirMode;
        const char* dirPath;
        std::string logPath;
        std::string bakPath;
    };
    const Case cases[] = {
        {"/var/log/vespera", 0, nullptr, "/var/log/vespera/vespera.log",
         "/var/log/vespera/vespera.bak"},
        {"/var/log/vespera/", 0, nullptr, "/var/log/vespera/vespera.log",
         "/var/log/vespera/vespera.bak"},
        {"/var/log/vespera", 3, nullptr, "/var/log/vespera/vespera.log",
         "/var/log/vespera/vespera.bak"},
        // A directory asked for by name or as the current one is that directory in any layout.
        {"/var/log/vespera", 1, nullptr, "/home/user/vespera.log", "/home/user/vespera.bak"},
        {"/var/log/vespera", 2, "/srv/logs", "/srv/logs/vespera.log", "/srv/logs/vespera.bak"},
        {"", 0, nullptr, "/usr/sbin/vespera.log", "/usr/sbin/vespera.bak"},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        fake.runtime.modulePath = "/usr/sbin/vespera";
        fake.runtime.layoutLogDirectory = c.layoutLogDirectory;
        LogFile log(fake.os, 2, c.dirMode, c.dirPath, kLogMaxSize);
        EXPECT_EQ(std::string(log.logPath), c.logPath) << c.layoutLogDirectory << " " << c.dirMode;
        EXPECT_EQ(std::string(log.bakPath), c.bakPath) << c.layoutLogDirectory << " " << c.dirMode;
        EXPECT_TRUE(fake.files.Exists(c.logPath)) << c.logPath;
    }
}

}  // namespace

namespace {

// The usage says the settings file lies beside the executable: a layout that puts it elsewhere
// adds where it is, and where the log goes.
TEST(FileLayout, TheUsageNamesTheLayoutsPlacesOnlyWhenThereIsOne) {
    struct Case {
        std::string settings;
        std::string logDirectory;
        std::string note;
    };
    const Case cases[] = {
        {"/etc/vespera/vespera.ini", "/var/log/vespera",
         "In this installation the settings file is /etc/vespera/vespera.ini, and the log is "
         "written in /var/log/vespera.\n"},
        {"", "", ""},
        {"/etc/vespera/vespera.ini", "", ""},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        fake.runtime.layoutSettingsFile = c.settings;
        fake.runtime.layoutLogDirectory = c.logDirectory;
        ServiceModule module(fake.os);
        module.PrintUsage();
        const std::string& out = fake.console.out;
        ASSERT_EQ(out.rfind("Usage: vespera ", 0), 0u) << out;
        const size_t end = out.find("starts nothing.\n");
        ASSERT_NE(end, std::string::npos) << out;
        EXPECT_EQ(out.substr(end + std::strlen("starts nothing.\n")), c.note) << c.settings;
    }
}

}  // namespace
