// The settings check over the fakes: each kind of problem named, a sound file without any, the
// values kept as read; the start-up warnings in the log and the event log; the check command's
// output and exit codes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/narrow_text.h"
#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/unit/log_lines.h"

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

const char kLogPath[] = "/opt/vespera/vespera.log";

// Runs the read and the check on a module of its own and returns the problem texts. The platform
// comes in from the caller, so the test can set it up before and look at its traces afterwards,
// such as the host lookups.
std::vector<std::string> Check(FakePlatform& fake, bool resolveHosts = false) {
    ServiceModule module(fake.os);
    module.ReadSettingsValues();
    std::vector<std::string> problems;
    TextSinkOf sink([&](const char* text) { problems.push_back(text); });
    const int count = module.CheckSettings(resolveHosts, sink);
    EXPECT_EQ(count, static_cast<int>(problems.size()));
    return problems;
}

std::vector<std::string> CheckKeys(const Keys& keys) {
    FakePlatform fake;
    for (const auto& [key, value] : keys) fake.profile.Set(key, value);
    return Check(fake);
}

// The README's example, key for key.
const Keys kSoundFile = {
    {"Logging", "2"},
    {"ShutdownDay", "0"},
    {"ShutdownTime", "2200"},
    {"ShudownRange", "3"},
    {"ShutdownKind", "2"},
    {"ShutdownTrigger", "2"},
    {"StartTime", "800"},
    {"HostName00", "192.168.1.10"},
    {"HostName07", "192.168.1.20"},
    {"ProcName00", "backup.exe"},
    {"CheckCycle", "5"},
    {"WaitTime", "20"},
    {"SocketTimeout", "1000"},
};

TEST(SettingsCheck, SoundFileHasNoProblem) {
    EXPECT_EQ(CheckKeys(kSoundFile), std::vector<std::string>{});
    EXPECT_EQ(CheckKeys({}), std::vector<std::string>{});  // an empty section: the defaults
}

// The time values are read as HHMM numbers: 2400 splits into hour 24 and minutes 00, 1275 into 12
// and 75. In 22:00 the number ends at the colon, which leaves 22, or 0022, twenty-two minutes past
// midnight.
TEST(SettingsCheck, NamesEachProblemOnce) {
    struct Case {
        // Two keys are needed where the problem lies between them, as with the two spellings of
        // the range; the other cases hold one.
        Keys keys;
        std::string problem;
    };
    // Forty characters are nine more than a slot takes, so the expected text quotes the first 31.
    const std::string cut(40, 'x');
    // Negative CheckCycle and WaitTime turn into unsigned 32-bit minutes: -1 becomes 4294967295
    // and -20 becomes 4294967296 - 20 = 4294967276. A value that is no number, empty or beyond 32
    // bits falls back to the default, while 5min keeps its leading 5. A program name with a
    // directory is quoted in lower case, followed by the bare file name that would match.
    const Case cases[] = {
        {{{"ShutdownTimee", "2200"}},
         "Unknown key ShutdownTimee is not read; the nearest known key is ShutdownTime"},
        {{{"Loging", "2"}}, "Unknown key Loging is not read; the nearest known key is Logging"},
        {{{"HostName7", "pc"}},
         "Unknown key HostName7 is not read; the nearest known key is "
         "HostName07"},
        {{{"HostName60", "pc"}},
         "HostName60 is not read: the slots run from HostName00 to "
         "HostName49"},
        {{{"procname10", "a.exe"}},
         "procname10 is not read: the slots run from ProcName00 to "
         "ProcName09"},
        {{{"ShutdownTime", "22:00"}},
         "ShutdownTime=22:00 is not HHMM: it reads as 0022; write "
         "the time without its colon"},
        {{{"ShutdownTime", "2400"}}, "ShutdownTime=2400 is not HHMM: the hour 24 is 24 or more"},
        {{{"StartTime", "1275"}}, "StartTime=1275 is not HHMM: the minutes 75 are 60 or more"},
        {{{"StartTime", "-5"}}, "StartTime=-5 is not HHMM: a time of day is not negative"},
        {{{"ShutdownDay", "32"}},
         "ShutdownDay=32 is outside -7 to 31: no day matches, and the "
         "machine is never shut down"},
        {{{"ShutdownDay", "-8"}},
         "ShutdownDay=-8 is outside -7 to 31: no day matches, and the "
         "machine is never shut down"},
        {{{"ShutdownKind", "5"}},
         "ShutdownKind=5 is outside 1 to 4: the machine is powered off, "
         "and the schedule has no description"},
        {{{"ShutdownTrigger", "0"}},
         "ShutdownTrigger=0 is outside 1 to 3: the schedule has no "
         "description"},
        {{{"CheckCycle", "-1"}}, "CheckCycle=-1 is negative: it is taken as 4294967295 minutes"},
        {{{"WaitTime", "-20"}}, "WaitTime=-20 is negative: it is taken as 4294967276 minutes"},
        {{{"ShudownRange", "-3"}},
         "ShudownRange=-3 is negative: the window's length is counted "
         "in minutes from 0"},
        {{{"SocketTimeout", "60001"}},
         "SocketTimeout=60001 is beyond 60000: each silent host "
         "holds the probe that many milliseconds"},
        {{{"SocketTimeout", "99999999999"}},
         "SocketTimeout=99999999999 is beyond the 32-bit "
         "range: it reads as its default 1000"},
        {{{"StartTime", "abc"}}, "StartTime=abc is not a number: it reads as its default 800"},
        {{{"WaitTime", ""}}, "WaitTime is empty: it reads as its default 20"},
        {{{"CheckCycle", "5min"}},
         "CheckCycle=5min: only the number 5 is read, the rest is "
         "passed over"},
        {{{"HostName03", cut}},
         "HostName03 is longer than 31 characters: only \"" + std::string(31, 'x') + "\" is read"},
        {{{"ProcName00", "C:\\Tools\\Backup.exe"}},
         "ProcName00=c:\\tools\\backup.exe holds a directory: only a program's file name "
         "matches, as backup.exe"},
        {{{"ProcName09", "/usr/bin/rsync"}},
         "ProcName09=/usr/bin/rsync holds a directory: only "
         "a program's file name matches, as rsync"},
        {{{"ShudownRange", "5"}, {"ShutdownRange", "10"}},
         "ShutdownRange is not read: ShudownRange is set as well, and counts"},
        {{{"NoticeMinutes", "61"}}, "NoticeMinutes=61 is outside 0 to 60: it is taken as 60"},
        {{{"NoticeMinutes", "-1"}}, "NoticeMinutes=-1 is outside 0 to 60: it is taken as 0"},
    };
    for (const Case& c : cases) {
        // The whole list is compared, so a second message for the same mistake fails the case as
        // well as a missing one.
        EXPECT_EQ(CheckKeys(c.keys), std::vector<std::string>{c.problem}) << c.problem;
    }
}

TEST(SettingsCheck, LimitsThemselvesAreNoProblem) {
    // These values sit next to ones that are refused above: 60000 passes where 60001 is named, -7
    // and 31 where -8 and 32 are, and a host name of exactly 31 characters is not cut.
    // ShutdownRange by itself is accepted; it becomes a problem when ShudownRange is given too.
    for (const Keys& keys : std::vector<Keys>{{{"SocketTimeout", "60000"}},
                                              {{"ShutdownTime", "2359"}},
                                              {{"StartTime", "0"}},
                                              {{"ShutdownDay", "-7"}},
                                              {{"ShutdownDay", "31"}},
                                              {{"HostName49", "pc"}},
                                              {{"ProcName09", "a.exe"}},
                                              {{"HostName03", std::string(31, 'x')}},
                                              {{"ShudownRange", "0"}},
                                              {{"ShutdownRange", "10"}},
                                              {{"Logging", "0"}},
                                              {{"Logging", "4"}},
                                              {{"NoticeMinutes", "60"}}}) {
        EXPECT_EQ(CheckKeys(keys), std::vector<std::string>{}) << keys[0].first;
    }
}

TEST(SettingsCheck, FileAndSectionProblemsStandAlone) {
    struct Case {
        uint32_t fileStatus;
        bool section;
        const char* problem;
    };
    // The status values are Windows error codes: 2 for a file that is not found, 5 for access
    // denied. With 0 the file was read, and the missing section is the problem.
    const Case cases[] = {
        {2, true, "No settings file /opt/vespera/vespera.ini: every setting takes its default"},
        {5, true,
         "The settings file /opt/vespera/vespera.ini cannot be read (error 5): every "
         "setting takes its default"},
        {0, false,
         "No [Settings] section in /opt/vespera/vespera.ini: every setting takes its "
         "default"},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        // An unknown key that would be a problem of its own: it must not be named, because with no
        // file or section to go by, the check stops after that one message.
        fake.profile.Set("ShutdownTimee", "1");
        fake.profile.fileStatus = c.fileStatus;
        fake.profile.sectionPresent = c.section;
        EXPECT_EQ(Check(fake), std::vector<std::string>{c.problem});
    }
}

TEST(SettingsCheck, HostNamesAreLookedUpOnlyOnRequest) {
    FakePlatform fake;
    fake.profile.Set("HostName00", "known-pc");
    fake.profile.Set("HostName01", "10.0.0.1");
    fake.profile.Set("HostName05", "gone-pc");
    fake.icmp.hosts["known-pc"] = 0x0100007F;
    fake.icmp.dotted["10.0.0.1"] = 0x0100000A;
    EXPECT_EQ(Check(fake, false), std::vector<std::string>{});
    EXPECT_TRUE(fake.icmp.lookups.empty());
    EXPECT_EQ(Check(fake, true),
              std::vector<std::string>{"HostName05=gone-pc does not resolve to an address: it "
                                       "never answers"});
}

TEST(SettingsCheck, ValuesStayAsReadAndTheWordSpellingOfTheRangeCounts) {
    FakePlatform fake;
    fake.profile.Set("ShutdownTime", "22:00");
    fake.profile.Set("ShutdownRange", "90");
    fake.profile.Set("ShutdownKind", "7");
    ServiceModule module(fake.os);
    module.ReadSettingsValues();
    // 22:00 is kept as 22, which means 00:22. Ninety minutes later is 01:52, so the end of the
    // window is 152 in the same HHMM form. The kind 7 stays too, although it is outside 1 to 4:
    // the read does not correct it.
    EXPECT_EQ(module.settings.ShutdownTime, 22);
    EXPECT_EQ(module.settings.ShudownRange, 90);
    EXPECT_EQ(module.settings.ShutdownEndTime, 152);
    EXPECT_EQ(module.settings.ShutdownKind, 7);
}

// The range's own spelling counts whenever it is given, in either order; the word spelling only
// alone. The notice's length is kept within 0 to 60 minutes.
TEST(SettingsCheck, TheRangesOwnSpellingWinsAndTheNoticeKeepsItsBounds) {
    struct Case {
        Keys keys;
        int32_t range;
        int32_t notice;
    };
    // Where a case leaves a setting out, the default shows: 3 minutes for the range and 0 for the
    // notice. The two rows with both spellings differ just in their order and give 5 each time.
    // The notice is pulled to the nearer bound, 61 and 2147483647 to 60, -5 to 0.
    const Case cases[] = {
        {{{"ShutdownRange", "10"}}, 10, 0},
        {{{"ShudownRange", "5"}, {"ShutdownRange", "10"}}, 5, 0},
        {{{"ShutdownRange", "10"}, {"ShudownRange", "5"}}, 5, 0},
        {{{"NoticeMinutes", "60"}}, 3, 60},
        {{{"NoticeMinutes", "61"}}, 3, 60},
        {{{"NoticeMinutes", "2147483647"}}, 3, 60},
        {{{"NoticeMinutes", "-5"}}, 3, 0},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        for (const auto& [key, value] : c.keys) fake.profile.Set(key, value);
        ServiceModule module(fake.os);
        module.ReadSettingsValues();
        EXPECT_EQ(module.settings.ShudownRange, c.range) << c.keys[0].first << c.keys[0].second;
        EXPECT_EQ(module.settings.NoticeMinutes, c.notice) << c.keys[0].first << c.keys[0].second;
    }
}

// At start-up: the warnings follow the settings lines, whatever the threshold, and one event-log
// warning carries the count and the first; a sound file gives neither.
TEST(SettingsCheck, StartUpWarnsInTheLogAndTheEventLog) {
    struct Case {
        const char* logging;
        bool logFile;
    };
    // Thresholds 2 and 4 are valid, 9 is out of range and 0 leaves no log file. The event log gets
    // its two entries in each of the four runs.
    for (const Case& c : {Case{"2", true}, Case{"4", true}, Case{"9", true}, Case{"0", false}}) {
        FakePlatform fake;
        fake.profile.Set("Logging", c.logging);
        fake.profile.Set("ShutdownTimee", "2200");  // named in the file's order
        fake.profile.Set("HostName60", "pc");
        ServiceModule module(fake.os);
        module.ReadSettings();

        std::vector<LogLine> lines;
        for (const std::string& line : SplitLines(fake.files.Content(kLogPath)))
            lines.push_back(ParseLogLine(line));
        if (c.logFile) {
            // The expected tail depends on the threshold: two problems in the file's order, then
            // the threshold's own with 9, then the hold, which makes three lines for 2 and 4 and
            // four for 9.
            std::vector<std::string> expected = {
                "     Unknown key ShutdownTimee is not read; the nearest known key is "
                "ShutdownTime\n",
                "     HostName60 is not read: the slots run from HostName00 to HostName49\n"};
            // A threshold outside 0 to 4 is itself named.
            if (std::string(c.logging) == "9")
                expected.push_back(
                    "     Logging=9 is outside 0 to 4: the log keeps only the settings warnings\n");
            // The slot beyond its list may be a client that is not asked: the service holds.
            expected.push_back(
                "     Hold: no power off until the settings file is mended and the service "
                "restarted; the first problem: HostName60 is not read: the slots run from "
                "HostName00 to HostName49\n");
            // This guards the subtraction below: the sizes are unsigned, so with fewer lines than
            // expected the start index would wrap round to a huge number.
            ASSERT_GE(lines.size(), expected.size()) << c.logging;
            const size_t first = lines.size() - expected.size();
            for (size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(lines[first + i].tag, "WRN");
                EXPECT_EQ(lines[first + i].body, expected[i]);
            }
            // With three warnings at the end, the fourth line from the end is the last settings
            // line; this pins the warnings directly behind the settings.
            if (std::string(c.logging) == "2") {
                ASSERT_GE(lines.size(), 4u);
                EXPECT_EQ(lines[lines.size() - 4].body, "     SocketTimeout=1000\n");
            }
        } else {
            EXPECT_TRUE(lines.empty());
        }
        // With 9 the threshold is a third problem, so the text with its count of 2 does not fit
        // that run; the type and the hold entry are still checked.
        const bool loud = std::string(c.logging) == "9";
        ASSERT_EQ(fake.eventLog.entries.size(), 2u) << c.logging;
        EXPECT_EQ(fake.eventLog.entries[0].type, kEventLogWarningType);
        if (!loud) {
            EXPECT_EQ(fake.eventLog.entries[0].text,
                      "Settings: 2 problems, the first: Unknown key ShutdownTimee is not read; the "
                      "nearest known key is ShutdownTime (file /opt/vespera/vespera.ini)");
        }
        EXPECT_EQ(fake.eventLog.entries[1].type, kEventLogWarningType);
        // The first problem here is the first that causes a hold, not the first in the file: the
        // unknown key is passed over and HostName60 is quoted.
        EXPECT_EQ(fake.eventLog.entries[1].text,
                  "Hold: no power off until the settings file is mended and the service "
                  "restarted; the first problem: HostName60 is not read: the slots run from "
                  "HostName00 to HostName49 (file /opt/vespera/vespera.ini)");
        EXPECT_TRUE(fake.icmp.lookups.empty());  // no name server at start-up
    }

    // The other direction: a sound file at threshold 2 leaves just LOG lines, and the event log
    // stays empty, so neither a warning nor a hold is raised.
    FakePlatform sound;
    for (const auto& [key, value] : kSoundFile) sound.profile.Set(key, value);
    ServiceModule module(sound.os);
    module.ReadSettings();
    for (const std::string& line : SplitLines(sound.files.Content(kLogPath)))
        EXPECT_EQ(ParseLogLine(line).tag, "LOG") << line;
    EXPECT_TRUE(sound.eventLog.entries.empty());
}

TEST(SettingsCheck, MissingFileIsAWarningAtStartUp) {
    FakePlatform fake;
    // Status 2 means that the file is not found. The settings then take their defaults, so the
    // event log is the one place where the warning can be seen; it has a single entry, thus no
    // hold was announced.
    fake.profile.fileStatus = 2;
    ServiceModule module(fake.os);
    module.ReadSettings();
    EXPECT_FALSE(fake.files.Exists(kLogPath));  // the log stays off: Logging is 0
    ASSERT_EQ(fake.eventLog.entries.size(), 1u);
    EXPECT_EQ(fake.eventLog.entries[0].text,
              "Settings: 1 problem, the first: No settings file /opt/vespera/vespera.ini: every "
              "setting takes its default (file /opt/vespera/vespera.ini)");
}

TEST(CheckCommand, PrintsSettingsProblemsScheduleAndNextWindows) {
    FakePlatform fake;
    fake.clock.Set(2026, 12, 22, 22, 1);  // a Tuesday, inside its window
    // -3 stands for Tuesday, and the range adds 120 minutes to 22:00, which gives the end 00:00 on
    // the next day. At 22:01 the window is open, and the following ones are a week apart.
    fake.profile.Set("ShutdownDay", "-3");
    fake.profile.Set("ShutdownTime", "2200");
    fake.profile.Set("ShudownRange", "120");
    fake.profile.Set("HostName02", "gone-pc");
    fake.runtime.commandLine = "/opt/vespera/vespera --CHECK";
    ServiceModule module(fake.os);
    // The result 1 comes from the one host that does not resolve: unlike the start-up, the command
    // looks names up. The switch is matched without regard to case, as --CHECK, /check and -Check
    // work alike in these tests.
    EXPECT_EQ(module.ProcessEntry(), 1);
    EXPECT_EQ(fake.console.out,
              "Settings file /opt/vespera/vespera.ini\n"
              "  Logging=0\n"
              "  ShutdownDay=-3\n"
              "  ShutdownTime=2200" VESPERA_TILDE
              "0000\n"
              "  ShutdownKind=2\n"
              "  ShutdownTrigger=1\n"
              "  StartTime=0800\n"
              "  HostName02=[gone-pc]\n"
              "  CheckCycle=5\n"
              "  WaitTime=20\n"
              "  SocketTimeout=1000\n"
              "Problems:\n"
              "  HostName02=gone-pc does not resolve to an address: it never answers\n"
              "Schedule: 火曜 22:00 時刻指定型シャットダウン（電源OFF）を行います。\n"
              "Next shutdown windows (local time):\n"
              "  2026-12-22 Tue 22:00-00:00 (ends the next day) (open now)\n"
              "  2026-12-29 Tue 22:00-00:00 (ends the next day)\n"
              "  2027-01-05 Tue 22:00-00:00 (ends the next day)\n");
    // Nothing written: no log, no description, no registry value, no event-log entry.
    EXPECT_FALSE(fake.files.Exists(kLogPath));
    EXPECT_TRUE(fake.registry.keys.empty());
    EXPECT_TRUE(fake.eventLog.entries.empty());
    EXPECT_TRUE(fake.dispatcher.published.empty());
    // The service dispatcher was not entered, so the command ends without turning into a service
    // run.
    EXPECT_EQ(fake.dispatcher.dispatcherCalls, 0);
}

TEST(CheckCommand, ExitCodeSaysWhatWasFound) {
    struct Case {
        uint32_t fileStatus;
        Keys keys;
        int exitCode;
    };
    // 0 is a file without problems, 1 one with problems, and 2 one that could not be read, be it
    // missing (status 2) or refused (status 5).
    const Case cases[] = {
        {0, {{"ShutdownTime", "2200"}}, 0},
        {0, {{"ShutdownTime", "22:00"}}, 1},
        {2, {}, 2},
        {5, {}, 2},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        fake.clock.Set(2026, 12, 23, 12, 0);
        fake.profile.fileStatus = c.fileStatus;
        for (const auto& [key, value] : c.keys) fake.profile.Set(key, value);
        fake.runtime.commandLine = "/opt/vespera/vespera /check";
        ServiceModule module(fake.os);
        EXPECT_EQ(module.ProcessEntry(), c.exitCode) << c.fileStatus;
        // The windows are listed even with exit code 2, worked out from the defaults.
        EXPECT_NE(fake.console.out.find("Next shutdown windows"), std::string::npos);
    }
}

TEST(CheckCommand, DaysThatNeverComeListNoWindow) {
    FakePlatform fake;
    fake.clock.Set(2026, 12, 23, 12, 0);
    // 40 is outside -7 to 31, so no date can match. The command says so in place of the dates, and
    // the bad value counts as a problem, hence the 1.
    fake.profile.Set("ShutdownDay", "40");
    fake.runtime.commandLine = "/opt/vespera/vespera -Check";
    ServiceModule module(fake.os);
    EXPECT_EQ(module.ProcessEntry(), 1);
    EXPECT_NE(fake.console.out.find("Next shutdown windows (local time):\n"
                                    "  none: no day matches ShutdownDay=40\n"),
              std::string::npos);
}

// Help and version print and end; nothing else starts.
TEST(HelpAndVersion, PrintAndStartNothing) {
    struct Case {
        const char* commandLine;
        const char* beginning;
    };
    const Case cases[] = {
        {"/opt/vespera/vespera --help", "Usage: vespera "},
        {"/opt/vespera/vespera -h", "Usage: vespera "},
        {"/opt/vespera/vespera -?", "Usage: vespera "},
        {"/opt/vespera/vespera /?", "Usage: vespera "},
        {"/opt/vespera/vespera --version", "Vespera 1.4.3.0\n"},
        {"/opt/vespera/vespera -Version", "Vespera 1.4.3.0\n"},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        fake.registry.AddKey("HKCR\\AppID\\{34FD6A3F-5954-4317-A8BE-3D457B01D011}");
        fake.runtime.commandLine = c.commandLine;
        ServiceModule module(fake.os);
        EXPECT_EQ(module.ProcessEntry(), 0) << c.commandLine;
        EXPECT_EQ(fake.console.out.rfind(c.beginning, 0), 0u) << c.commandLine;
        // Neither the dispatcher nor a timer nor a settings key was used, so the output cannot
        // depend on what the settings file holds.
        EXPECT_EQ(fake.dispatcher.dispatcherCalls, 0) << c.commandLine;
        EXPECT_TRUE(fake.messages.timersSet.empty()) << c.commandLine;
        EXPECT_TRUE(fake.profile.keysRead.empty()) << c.commandLine;
    }
    FakePlatform fake;
    fake.runtime.commandLine = "/opt/vespera/vespera --help";
    ServiceModule module(fake.os);
    module.ProcessEntry();
    // The help has to name the switches in this spelling; the search is case-sensitive, although
    // the command line accepts other cases, as -Version and --version above.
    for (const char* word :
         {"-Service", "-RegServer", "-UnregServer", "-Check", "-Help", "-h", "-?", "-Version"})
        EXPECT_NE(fake.console.out.find(word), std::string::npos) << word;
}

}  // namespace

// The windows the check lists for the inputs that used to list others than the scheduler's: a
// time that is no HHMM, a length of 0, of whole days or below 0, an unreadable weekday list and
// the ones that read as meant, a window open after midnight, and one past midnight with a list.
TEST(CheckCommand, ListsTheWindowsTheSchedulerActsOn) {
    // Dates follow from the clock: on Friday the 25th at 23:00 the day's 22:00 window is over, so
    // 月〜金, Monday to Friday, goes on with Monday the 28th. A window belongs to the day it starts
    // on: at 00:10 on Saturday the 26th Friday's 23:30 window is still open though Saturday is not
    // in the list, while at 00:10 on Monday none is open, since Sunday is not in it.
    struct Case {
        const char* what;
        // Keys left out take their defaults, so a case without ShudownRange has windows of 3
        // minutes, such as 22:00-22:03.
        Keys keys;
        int day, hour, minute;  // December 2026; the 21st is a Monday
        const char* windows;    // the lines after the heading
    };
    // 2460 comes to 24:60, which is 01:00 past a full day, and 3 minutes more give the end 01:03.
    // A length of 0 opens the whole of the matching Wednesday, and 1440 minutes on every day leave
    // no gap, so there is one line instead of three. A negative length and a list with an empty
    // item give no window, each with its reason.
    const Case cases[] = {
        {"a time beyond the clock",
         {{"ShutdownTime", "2460"}},
         22,
         12,
         0,
         "  2026-12-23 Wed 00:00-01:03\n"
         "  2026-12-24 Thu 00:00-01:03\n"
         "  2026-12-25 Fri 00:00-01:03\n"},
        {"a length of 0",
         {{"ShutdownTime", "2200"}, {"ShudownRange", "0"}, {"ShutdownDay", "-4"}},
         22,
         12,
         0,
         "  2026-12-23 Wed 00:00-00:00 (ends the next day) (open all day)\n"
         "  2026-12-30 Wed 00:00-00:00 (ends the next day) (open all day)\n"
         "  2027-01-06 Wed 00:00-00:00 (ends the next day) (open all day)\n"},
        {"a day's length, every day",
         {{"ShutdownTime", "2200"}, {"ShudownRange", "1440"}},
         22,
         12,
         0,
         "  2026-12-22 Tue 12:00 and at every step after it (open all the time) (open all day)"
         " (open now)\n"},
        {"a negative length",
         {{"ShutdownTime", "2200"}, {"ShudownRange", "-5"}},
         22,
         12,
         0,
         "  none: ShudownRange=-5 is negative: the scheduler's start-up wait never ends\n"},
        {"a list with an empty item",
         {{"ShutdownTime", "2200"}, {"ShutdownDays", "Mon,,Tue"}},
         22,
         12,
         0,
         "  none: ShutdownDays=Mon,,Tue is not a list of weekdays, and no day is taken for it\n"},
        {"the wave dash",
         {{"ShutdownTime", "2200"}, {"ShutdownDays", "月〜金"}},
         25,
         23,
         0,
         "  2026-12-28 Mon 22:00-22:03\n"
         "  2026-12-29 Tue 22:00-22:03\n"
         "  2026-12-30 Wed 22:00-22:03\n"},
        {"the description's word",
         {{"ShutdownTime", "2200"}, {"ShutdownDays", "土日"}},
         22,
         12,
         0,
         "  2026-12-26 Sat 22:00-22:03\n"
         "  2026-12-27 Sun 22:00-22:03\n"
         "  2027-01-02 Sat 22:00-22:03\n"},
        {"open after midnight",
         {{"ShutdownTime", "2330"}, {"ShudownRange", "60"}},
         23,
         0,
         10,
         "  2026-12-22 Tue 23:30-00:30 (ends the next day) (open now)\n"
         "  2026-12-23 Wed 23:30-00:30 (ends the next day)\n"
         "  2026-12-24 Thu 23:30-00:30 (ends the next day)\n"},
        {"past midnight, a list: Friday's night, then Monday's",
         {{"ShutdownTime", "2330"}, {"ShudownRange", "60"}, {"ShutdownDays", "Mon-Fri"}},
         26,
         0,
         10,
         "  2026-12-25 Fri 23:30-00:30 (ends the next day) (open now)\n"
         "  2026-12-28 Mon 23:30-00:30 (ends the next day)\n"
         "  2026-12-29 Tue 23:30-00:30 (ends the next day)\n"},
        {"past midnight, a list, on Monday morning: not Sunday's night",
         {{"ShutdownTime", "2330"}, {"ShudownRange", "60"}, {"ShutdownDays", "Mon-Fri"}},
         28,
         0,
         10,
         "  2026-12-28 Mon 23:30-00:30 (ends the next day)\n"
         "  2026-12-29 Tue 23:30-00:30 (ends the next day)\n"
         "  2026-12-30 Wed 23:30-00:30 (ends the next day)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform fake;
        fake.clock.Set(2026, 12, c.day, c.hour, c.minute);
        for (const auto& [key, value] : c.keys) fake.profile.Set(key, value);
        fake.runtime.commandLine = "/opt/vespera/vespera -Check";
        ServiceModule module(fake.os);
        // The exit code is left aside, since these cases mix sound settings with faulty ones; what
        // counts is the list of windows.
        module.ProcessEntry();
        const std::string& out = fake.console.out;
        const std::string heading = "Next shutdown windows (local time):\n";
        // The windows are the last part of the output, so the text from the heading to the end
        // must match the case exactly; an extra line fails too.
        const size_t at = out.find(heading);
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_EQ(out.substr(at + heading.size()), c.windows) << out;
    }
}
