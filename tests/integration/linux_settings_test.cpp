// ReadSettings on the real settings-file reader and file streams: the ini file and the log
// beside an executable in a temporary directory.
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/files.h"
#include "platform/linux/profile.h"
#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/integration/file_text.h"
#include "tests/integration/scratch_directory.h"

namespace {

// Runs ReadSettings with the Linux profile reader and file streams, while FakePlatform supplies
// the rest of the Platform. The os member comes last because it is built from the members above
// it. Each test points the fake runtime's modulePath into a scratch directory before ReadSettings,
// since the ini and log paths follow from it, and calls CloseLog before it looks at the log.
struct RealFilesPlatform {
    FakePlatform fake;
    LinuxProfile profile;
    LinuxFiles files;
    Platform os{
        fake.clock,      fake.runtime,  profile,      files,        fake.registry,  fake.services,
        fake.dispatcher, fake.eventLog, fake.console, fake.power,   fake.processes, fake.icmp,
        fake.messages,   fake.strings,  fake.text,    fake.dialogs, fake.com, fake.loadCounters,       1};
};

TEST(LinuxSettings, IniBesideTheExecutableIsReadAndEchoedIntoItsLog) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    WriteFileText(dir / "vespera.ini",
                  "[Settings]\n"
                  "Logging=2\n"
                  "ShutdownTime=2330\n"
                  "ShudownRange=90\n"
                  "HostName03=\" pc-03 \"\n"
                  "ProcName00=Backup.EXE\n"
                  "CheckCycle=\n");
    RealFilesPlatform platform;
    platform.fake.runtime.modulePath = dir / "vespera";
    ServiceModule module(platform.os);
    module.ReadSettings();
    module.CloseLog();

    EXPECT_EQ(std::string(module.settings.IniPath), (dir / "vespera.ini"));
    // 23:30 plus 90 minutes passes midnight and gives 01:00, held as the number 100 and logged
    // with four digits as 0100.
    EXPECT_EQ(module.settings.ShutdownEndTime, 100);
    // The quotes are dropped, but the blanks inside them stay.
    EXPECT_STREQ(module.settings.HostName[3], " pc-03 ");
    EXPECT_STREQ(module.settings.ProcName[0], "backup.exe");
    EXPECT_EQ(module.settings.CheckCycle, 5u);  // present but empty: the default

    // The searches begin at "):" so that whatever precedes it on a log line may vary. The tilde's
    // literal is split because a hex escape would otherwise swallow the digits of 0100.
    const std::string log = ReadFileText((dir / "vespera.log"));
    // The tilde reaches the file as the platform's bytes (UTF-8 here), and lines end in LF.
    EXPECT_NE(log.find("):     ShutdownTime=2330\xEF\xBD\x9E"
                       "0100\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("):     HostName03=[ pc-03 ]\n"), std::string::npos) << log;
    EXPECT_NE(log.find("):     ProcName00=[backup.exe]\n"), std::string::npos) << log;
    EXPECT_EQ(log.find('\r'), std::string::npos);
}

TEST(LinuxSettings, NoIniFileLeavesNoLogFile) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    RealFilesPlatform platform;
    platform.fake.runtime.modulePath = dir / "vespera";
    ServiceModule module(platform.os);
    module.ReadSettings();
    module.CloseLog();
    // Logging stays 0 without an ini file, and the size of -1 below tells an absent log from an
    // empty one.
    EXPECT_EQ(module.settings.Logging, 0);
    EXPECT_EQ(LinuxFiles().FileSize((dir / "vespera.log").c_str()), -1);
}

}  // namespace
