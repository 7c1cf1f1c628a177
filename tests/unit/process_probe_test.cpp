// CheckProcesses against a scripted process list: what matches, what is skipped, what is logged.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/unit/log_lines.h"

namespace {

const std::string kLogPath = "/opt/vespera/vespera.log";
const char kSource[] = "process_probe.cpp";
// The 12, 3 and 7 are the counters that Probe's constructor sets. A change to those values, or to
// the spacing of the log line, has to be made here, in UnderExecute and in Unreadable together.
const char kStopped[] = "     LapTime=[ 12,  3, 7] --- All process stopped!";

// Takes the text of the matching slot, not the name of the process: a process "Notepad.EXE" that
// matches the slot "notepad.exe" is expected in the log as "[notepad.exe]".
std::string UnderExecute(const std::string& slotText) {
    return "     LapTime=[ 12,  3, 7] --- [" + slotText + "] Under execute!";
}

// A process whose executable is `name`; the id is set by Machine.
FakeProcess Exe(std::string name, uint32_t imageError = 0) {
    // Sets neither a command name nor arguments, so the executable is the one name such a process
    // can offer. With a nonzero imageError even that one is lost, which is how the base-name
    // failure cases leave a process with nothing to go by.
    FakeProcess p;
    p.name = std::move(name);
    p.imageError = imageError;
    return p;
}

// A process that reading finds in the state `read` (ended, running no program, unreadable).
FakeProcess InState(ProcessRead read, std::string name = "a.exe") {
    FakeProcess p = Exe(std::move(name));
    p.read = read;
    // This number comes back in the expected texts: the warning for an unreadable process ends in
    // "[13]", and the status note gives the same number as its error.
    p.error = 13;
    return p;
}

// A process started as `arguments` (NUL-separated, as the system gives them), with the kernel's
// command name `command`, running the executable `exe`.
FakeProcess Started(std::string exe, std::string command, std::string arguments) {
    // The argument text holds NULs inside it, so it must come as a std::string of known length.
    // Built from a plain character pointer it would end at the first NUL and lose the script name
    // that follows.
    FakeProcess p = Exe(std::move(exe));
    p.command = std::move(command);
    p.arguments = std::move(arguments);
    return p;
}

// Processes 1..n named "idle<i>", with the given ones replaced.
std::vector<FakeProcess> Machine(int n, std::vector<std::pair<int, FakeProcess>> special = {}) {
    // Builds the plain list first and then overwrites the chosen positions, which count from 1 and
    // must lie within 1..n because the list is indexed without a check.
    std::vector<FakeProcess> list;
    for (int i = 1; i <= n; ++i) {
        const std::string name = "idle" + std::to_string(i);
        list.push_back(Started(name, name, name + '\0'));
        // Ids are four times the position, so a case can work out the id it expects in a message:
        // the process at position 2 is "process 8", the one at position 3 is "pid 12".
        list.back().id = static_cast<uint32_t>(i * 4);
    }
    for (auto& [position, process] : special) {
        // Replaces whatever id the case gave, so a substituted process keeps the id of its
        // position and the read order can be compared with the list. The vector was passed by
        // value, so the caller's cases stay as they were.
        process.id = static_cast<uint32_t>(position * 4);
        list[position - 1] = process;
    }
    return list;
}

// One scan over a scripted list: the input (processes, slots, enumeration error) and what must
// come of it (the result, the exact log lines, and how far down the list the scan went).
struct ProbeCase {
    const char* what;
    std::vector<FakeProcess> processes;
    // A case names just the slots it needs; the rest of the array is null, and Probe's constructor
    // turns null into an empty slot.
    std::array<const char*, kProcSlots> slots;  // as the settings reader leaves them: lower case
    uint32_t enumError;
    bool running;
    // Compared as a whole, so an extra line, a missing one or a different order fails the case as
    // surely as a wrong text.
    std::vector<LoggedMessage> lines;
    int examined;  // how many processes of the list are read, in order; -1: all of them
};

const std::string kLong40 = "AVeryLongExecutableNameOfFortyChars.exe";  // 39 characters
const std::string kLong32 = "abcdefghijklmnopqrstuvwxyz012345";         // 32 characters
// Drops the final '5', leaving "abcdefghijklmnopqrstuvwxyz01234". The tables store its c_str(), so
// it has to be an object that outlives them, not a temporary inside a case.
const std::string kLong32Cut = kLong32.substr(0, 31);
const char kNoList[] =
    "     Warning --- the process list cannot be read [5]; every such step counts as use";

// The line that stands in place of "Under execute!" when no listed program was found but some
// process could not be named. It gives a pid because there is no name to show.
std::string Unreadable(uint32_t id) {
    return "     LapTime=[ 12,  3, 7] --- [pid " + std::to_string(id) +
           "] Not readable, counted as running!";
}
std::string UnreadableWarning(uint32_t id, uint32_t error) {
    return "     Warning --- process " + std::to_string(id) + " cannot be read for its names [" +
           std::to_string(error) + "]; every such step counts as use";
}

// The rows fix which outcome wins. A match ends the scan and outranks an unnamed process: with a
// refusing process at position 1 and "a.exe" at position 3, three processes are read and only the
// match is logged. Without a match, one unnamed process is enough for a true result. Error 299 at
// position 1 still logs its ERR line although position 3 then matches, while error 31 with no
// match adds the pid line and the warning.
std::vector<ProbeCase> Cases() {
    return {
        {"a name without its extension does not match",
         Machine(3, {{2, Exe("notepad.exe")}}),
         {"notepad"},
         0,
         false,
         {{"LOG", kSource, kStopped}},
         -1},
        {"an upper-case executable name matches its lower-case slot",
         Machine(3, {{2, Exe("Notepad.EXE")}}),
         {"notepad.exe"},
         0,
         true,
         {{"LOG", kSource, UnderExecute("notepad.exe")}},
         2},
        {"slot 3 matches with slot 0 empty",
         Machine(3, {{3, Exe("calc.exe")}}),
         {"", "", "", "calc.exe"},
         0,
         true,
         {{"LOG", kSource, UnderExecute("calc.exe")}},
         -1},
        {"the first matching process of the list is reported and ends the scan",
         Machine(5, {{2, Exe("b.exe")}, {4, Exe("a.exe")}}),
         {"a.exe", "b.exe"},
         0,
         true,
         {{"LOG", kSource, UnderExecute("b.exe")}},
         2},
        {"processes that ended or run no program are passed over silently",
         Machine(3, {{1, InState(ProcessRead::Ended)}, {2, InState(ProcessRead::NoProgram)}}),
         {"a.exe"},
         0,
         false,
         {{"LOG", kSource, kStopped}},
         -1},
        {"a base-name failure is logged and the scan goes on to a match",
         Machine(3, {{1, Exe("a.exe", 299)}, {3, Exe("a.exe")}}),
         {"a.exe"},
         0,
         true,
         {{"ERR", kSource, "     Error --- GetModuleBaseName(); function error! [299]"},
          {"LOG", kSource, UnderExecute("a.exe")}},
         -1},
        {"a base-name failure with nothing else to name the process counts as use",
         Machine(2, {{2, Exe("a.exe", 31)}}),
         {"a.exe"},
         0,
         true,
         {{"ERR", kSource, "     Error --- GetModuleBaseName(); function error! [31]"},
          {"LOG", kSource, Unreadable(8)},
          {"WRN", kSource, UnreadableWarning(8, 31)}},
         -1},
        {"a process that refuses every name counts as use once the scan finds nothing",
         Machine(4, {{2, InState(ProcessRead::Unreadable)}}),
         {"a.exe"},
         0,
         true,
         {{"LOG", kSource, Unreadable(8)}, {"WRN", kSource, UnreadableWarning(8, 13)}},
         -1},
        {"a process that refuses every name: a later listed program is still reported",
         Machine(4, {{1, InState(ProcessRead::Unreadable)}, {3, Exe("a.exe")}}),
         {"a.exe"},
         0,
         true,
         {{"LOG", kSource, UnderExecute("a.exe")}},
         3},
        {"a process read but given no name at all counts as use",
         Machine(3, {{3, Exe("")}}),
         {"a.exe"},
         0,
         true,
         {{"LOG", kSource, Unreadable(12)}, {"WRN", kSource, UnreadableWarning(12, 5)}},
         -1},
        {"a failed enumeration counts as use and says why",
         Machine(3, {{1, Exe("a.exe")}}),
         {"a.exe"},
         5,
         true,
         {{"ERR", kSource, "     Error --- EnumProcesses(); function error! [5]"},
          {"WRN", kSource, kNoList}},
         0},
        {"the 300th process of a busy machine is examined",
         Machine(400, {{300, Exe("late.exe")}}),
         {"late.exe"},
         0,
         true,
         {{"LOG", kSource, UnderExecute("late.exe")}},
         300},
        {"exactly 256 processes: the last one is examined",
         Machine(256, {{256, Exe("last.exe")}}),
         {"last.exe"},
         0,
         true,
         {{"LOG", kSource, UnderExecute("last.exe")}},
         -1},
        {"a base name of 32 characters or more is compared by its first 31",
         Machine(3, {{2, Exe(kLong40)}}),
         {"averylongexecutablenameoffortyc"},
         0,
         true,
         {{"LOG", kSource, UnderExecute("averylongexecutablenameoffortyc")}},
         2},
        {"a 32-character base name matches the slot cut to 31",
         Machine(3, {{3, Exe(kLong32)}}),
         {"x.exe", kLong32Cut.c_str()},
         0,
         true,
         {{"LOG", kSource, UnderExecute(kLong32Cut)}},
         -1},
    };
}

// A module with its log open, the counters set and the slots configured.
struct Probe {
    // Fills the module's slots directly instead of going through the settings reader, so the slot
    // text must already be in the form the reader leaves. Opening the log adds nothing to Lines(),
    // which the test without configured names relies on.
    explicit Probe(const std::array<const char*, kProcSlots>& slots) {
        module.OpenLog(DBG);
        module.lapMinutes = 12;
        module.extendMinutes = 3;
        module.idleMinutes = 7;
        for (int i = 0; i < kProcSlots; ++i) {
            const char* text = slots[i] != nullptr ? slots[i] : "";
            // Cuts the text to kNameSize including its NUL, so a longer name in a case is stored
            // shortened.
            std::snprintf(module.settings.ProcName[i], kNameSize, "%s", text);
            // Counts the filled slots and is not the highest index in use: with only slot 3 set
            // the count is 1. A scan that took the count as the end of the slots would miss
            // "calc.exe" in that case.
            if (text[0] != '\0') ++module.settings.ProcNameCount;
        }
    }
    std::vector<LoggedMessage> Lines() { return LoggedMessages(fake.files, kLogPath); }

    // Declared before the module because the module is built from fake.os; members are initialised
    // in this order and destroyed in reverse, so the platform also outlives the module.
    FakePlatform fake;
    ServiceModule module{fake.os};
};

TEST(ProcessProbe, ResultLinesAndVisitedProcessesFollowTheList) {
    for (const ProbeCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        Probe probe(c.slots);
        FakeProcesses& processes = probe.fake.processes;
        processes.list = c.processes;
        processes.enumError = c.enumError;

        EXPECT_EQ(probe.module.CheckProcesses(), c.running);
        EXPECT_EQ(probe.Lines(), c.lines);

        // Turns the -1 of a case into the length of its list. A match at position 2 of 5 gives 2,
        // so the expected ids are 4 and 8; a failed enumeration gives 0, so nothing may be read.
        const size_t examined = c.examined < 0 ? c.processes.size() : size_t(c.examined);
        std::vector<uint32_t> expectedRead;
        for (size_t i = 0; i < examined; ++i) expectedRead.push_back(c.processes[i].id);
        // The comparison covers order and repetition too: reading a process twice, or going on
        // after the match, fails here even when the result and the log are right.
        EXPECT_EQ(processes.read, expectedRead);
    }
}

// A process that its executable does not name, seen (or not) by the names it was started with.
struct StartNameCase {
    // The process is put at position 2 between two idle ones, so a match has to come from it and a
    // miss has to run through the whole list.
    const char* what;
    FakeProcess process;
    std::array<const char*, kProcSlots> slots;
    const char* reported;  // the slot text of the "Under execute!" line; nullptr: none matches
};

using namespace std::string_literals;  // "a\0b"s keeps its NULs

// The rows mark the edges of each naming rule. "nightly-backup-" has 15 characters and stands for
// a longer listed name, but "nightly-backup" has 14 and does not. The "s" suffix keeps the inner
// NULs, and the explicit final \0 is what makes the last argument complete;
// "python3\0/usr/bin/borg"s lacks it, so its script is passed over. When "python3" is in slot 2
// and "run.py" in slot 1, slot 1 is reported although both names belong to the process.
std::vector<StartNameCase> StartNameCases() {
    return {
        {"a script run through its #! line goes by its command name",
         Started("dash", "backup.sh", "/bin/sh\0./backup.sh\0"s),
         {"backup.sh"},
         "backup.sh"},
        {"the command name is compared ignoring case",
         Started("dash", "Backup.SH", "/bin/sh\0"s),
         {"backup.sh"},
         "backup.sh"},
        {"a listed name longer than 15 characters is compared by its first 15",
         Started("bash", "nightly-backup-", "bash\0"s),
         {"nightly-backup-job.sh"},
         "nightly-backup-job.sh"},
        {"a listed name of exactly 16 characters is compared by its first 15",
         Started("bash", "nightly-backup.", "bash\0"s),
         {"nightly-backup.s"},
         "nightly-backup.s"},
        {"a command name shorter than 15 characters does not stand for a longer name",
         Started("bash", "nightly-backup", "bash\0"s),
         {"nightly-backup-job.sh"},
         nullptr},
        {"a listed name of 15 characters or fewer must equal the command name",
         Started("bash", "backup.sh", "bash\0"s),
         {"backup"},
         nullptr},
        {"the base name of argv[0]",
         Started("python3.11", "python3", "/opt/Tools/Borg\0--verbose\0"s),
         {"borg"},
         "borg"},
        {"the script an interpreter runs, after its options",
         Started("python3.11", "python3", "python3\0-u\0/usr/bin/borg\0create\0"s),
         {"borg"},
         "borg"},
        {"an argument beginning with '-' is passed over, never matched",
         Started("python3.11", "python3", "python3\0-borg\0"s),
         {"-borg"},
         nullptr},
        {"only the first argument not beginning with '-' counts",
         Started("python3.11", "python3", "python3\0run.py\0borg\0"s),
         {"borg"},
         nullptr},
        {"an argument cut at the end of what the system gives is passed over",
         Started("python3.11", "python3", "python3\0/usr/bin/borg"s),
         {"borg"},
         nullptr},
        {"a Windows path, in mixed case, by its base name",
         Started("python.exe", "", "C:\\Tools\\Borg.EXE\0"s),
         {"borg.exe"},
         "borg.exe"},
        {"a script whose base name has 32 characters or more matches the slot cut to 31",
         Started("python3", "python3", "python3\0/srv/"s + kLong32 + ".py\0"s),
         {kLong32Cut.c_str()},
         kLong32Cut.c_str()},
        {"the lowest slot that any of the names matches is reported",
         Started("python3.11", "python3", "python3\0run.py\0"s),
         {"x", "run.py", "python3"},
         "run.py"},
        {"nothing given but the executable: no match",
         Started("python3.11", "", ""),
         {"python3"},
         nullptr},
        {"a process whose executable is refused goes by its command name",
         Started("", "backup.sh", ""),
         {"backup.sh"},
         "backup.sh"},
        {"a process whose executable is refused goes by its arguments",
         Started("", "", "/usr/bin/python3\0/srv/borg\0"s),
         {"borg"},
         "borg"},
        {"a process whose image-name query fails goes by its start names",
         {0, "x", ProcessRead::Read, 31, "backup.sh", "backup.sh\0"s},
         {"backup.sh"},
         "backup.sh"},
    };
}

TEST(ProcessProbe, AProcessIsSeenByTheNamesItWasStartedWith) {
    for (const StartNameCase& c : StartNameCases()) {
        SCOPED_TRACE(c.what);
        Probe probe(c.slots);
        probe.fake.processes.list = Machine(3, {{2, c.process}});
        EXPECT_EQ(probe.module.CheckProcesses(), c.reported != nullptr);
        const std::string line = c.reported != nullptr ? UnderExecute(c.reported) : kStopped;
        std::vector<LoggedMessage> lines{{"LOG", kSource, line}};
        // A failed image-name query is logged even when the start names then identify the process,
        // and it comes before the result line. No warning is expected after it, since the process
        // did not stay unnamed.
        if (c.process.imageError != 0)
            lines.insert(lines.begin(), {"ERR", kSource,
                                         "     Error --- GetModuleBaseName(); function error! [" +
                                             std::to_string(c.process.imageError) + "]"});
        EXPECT_EQ(probe.Lines(), lines);
    }
}

TEST(ProcessProbe, NoConfiguredNameEnumeratesNothingAndLogsNothing) {
    Probe probe({"a.exe"});
    probe.module.settings.ProcNameCount = 0;  // the count decides, not the slots
    // This process would match slot 0, so a scan that ignored the count would return true and
    // leave a log line.
    probe.fake.processes.list = Machine(3, {{1, Exe("a.exe")}});
    EXPECT_FALSE(probe.module.CheckProcesses());
    EXPECT_TRUE(probe.fake.processes.enumCapacities.empty());
    EXPECT_TRUE(probe.fake.processes.read.empty());
    EXPECT_TRUE(probe.Lines().empty());
}

TEST(ProcessProbe, TheIdListGrowsOnceAndIsKeptForLaterScans) {
    Probe probe({"late.exe"});
    FakePlatform& fake = probe.fake;
    // Position 650 lies beyond both the first 256 ids and the doubled 512, so the process is found
    // only if the list grows more than once.
    fake.processes.list = Machine(700, {{650, Exe("late.exe")}});
    ASSERT_TRUE(probe.module.CheckProcesses());
    // Each enumeration that filled the list was followed by one with twice the room.
    const std::vector<uint32_t> first = fake.processes.enumCapacities;
    ASSERT_GE(first.size(), 2u);
    // Capacities are in bytes, four for each id: 256 ids are 1024 bytes. Doubling then gives 2048
    // and 4096, the first of these sizes with room for 700 ids and one to spare.
    EXPECT_EQ(first[0], 256u * 4);
    for (size_t i = 1; i < first.size(); ++i) EXPECT_EQ(first[i], 2 * first[i - 1]);
    // Asks for room for 701 ids, not 700, because a list that comes back exactly full cannot be
    // told from one that was cut short.
    EXPECT_GE(first.back(), 701u * 4);

    fake.processes.enumCapacities.clear();
    EXPECT_TRUE(probe.module.CheckProcesses());
    // The second scan must start at the size the first one ended with and need a single
    // enumeration; starting again at 1024 bytes would add entries here.
    EXPECT_EQ(fake.processes.enumCapacities, std::vector<uint32_t>{first.back()});
}

// Every scan reads every process afresh: a process that a scan found naming nothing is read
// again by the next, and a changed name is seen at once.
TEST(ProcessProbe, EveryScanReadsEveryProcessAfresh) {
    Probe probe({"backup.sh"});
    FakeProcesses& processes = probe.fake.processes;
    processes.list = Machine(50);
    for (int scan = 0; scan < 10; ++scan) {
        SCOPED_TRACE(scan);
        // Emptied before each scan so that the 50 counted below belong to this scan alone.
        processes.read.clear();
        ASSERT_FALSE(probe.module.CheckProcesses());
        EXPECT_EQ(processes.read.size(), 50u);
    }
    // Process 30 execs a listed script in place: same id, same executable, other start names.
    processes.list[29].command = "backup.sh";
    // The executable name is still "idle30" and the id still 120, so a scan that remembered
    // processes by either of them would miss the change.
    processes.list[29].arguments = "/bin/bash\0./backup.sh\0"s;
    EXPECT_TRUE(probe.module.CheckProcesses());
}

// A scan that cannot look says so once a run in the log, and in the living status and the
// check command for as long as it cannot; a scan that looks again clears that.
TEST(ProcessProbe, AScanThatCannotLookIsNamedOnceARunAndInTheStatus) {
    Probe probe({"a.exe"});
    FakePlatform& fake = probe.fake;
    ServiceModule& module = probe.module;
    // Position 2 gives id 8 and InState gives error 13, the two numbers that the warning and the
    // status note below must contain.
    fake.processes.list = Machine(3, {{2, InState(ProcessRead::Unreadable)}});
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(module.CheckProcesses());
    std::vector<LoggedMessage> lines = probe.Lines();
    // Three scans met the same refusal: the warning with its reason appears once, while the LAP
    // line counted next appears for each scan.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         LoggedMessage{"WRN", kSource, UnreadableWarning(8, 13)}),
              1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), LoggedMessage{"LOG", kSource, Unreadable(8)}),
              3);

    const std::string note = "プロセス 8 の名前を読めないため、使用中とみなしています（エラー 13）";
    module.Mode = ModeHold;
    module.PublishLivingStatus();
    ASSERT_FALSE(fake.dispatcher.statuses.empty());
    // The note follows the separator "／", so it is looked for as an addition to the status and not
    // as the whole of it.
    EXPECT_NE(fake.dispatcher.statuses.back().find("／" + note), std::string::npos)
        << fake.dispatcher.statuses.back();

    fake.processes.list = Machine(3);
    // A scan in which every process could be named has to clear the remembered reason, or the
    // status published next would still show the note.
    EXPECT_FALSE(module.CheckProcesses());
    module.PublishLivingStatus();
    EXPECT_EQ(fake.dispatcher.statuses.back().find(note), std::string::npos);

    fake.processes.enumError = 5;
    EXPECT_TRUE(module.CheckProcesses());
    char text[kLivingStatusSize];
    // The note now gives the list's failure and error 5 rather than process 8, so it follows the
    // latest scan that could not look.
    ASSERT_TRUE(module.ComposeProcessBlindNote(text, sizeof text));
    EXPECT_EQ(std::string(text), "プロセス一覧を読めないため、使用中とみなしています（エラー 5）");
    // The run has said why once already: the list's failure writes only its error line.
    EXPECT_EQ(
        probe.Lines().back(),
        (LoggedMessage{"ERR", kSource, "     Error --- EnumProcesses(); function error! [5]"}));
}

}  // namespace

namespace {

// The check command looks for the listed programs once, and names a look that cannot be made;
// a look that can be made adds nothing to its output.
TEST(ProcessProbe, TheCheckCommandNamesALookThatCannotBeMade) {
    struct CheckCase {
        const char* what;
        std::vector<FakeProcess> processes;
        uint32_t enumError;
        // Includes the "Programs: " prefix and the line end, so the text must stand as a complete
        // line of the output.
        const char* named;  // the line it adds; nullptr: none
    };
    const CheckCase cases[] = {
        {"the list reads", Machine(3, {{2, Exe("backup.exe")}}), 0, nullptr},
        {"the list cannot be read", Machine(3), 5,
         "Programs: プロセス一覧を読めないため、使用中とみなしています（エラー 5）\n"},
        {"a process refuses its names", Machine(3, {{3, InState(ProcessRead::Unreadable)}}), 0,
         "Programs: プロセス 12 の名前を読めないため、使用中とみなしています（エラー 13）\n"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform fake;
        ServiceModule module{fake.os};
        // Goes in through the settings, unlike Probe, because the check command is run on a module
        // with no slots filled. With no listed name CheckProcesses enumerates nothing, and there
        // would be no look to report.
        fake.profile.Set("ProcName00", "backup.exe");
        fake.processes.list = c.processes;
        fake.processes.enumError = c.enumError;
        module.RunCheckCommand();
        const std::string& out = fake.console.out;
        const size_t programs = out.find("Programs: ");
        if (c.named == nullptr) {
            EXPECT_EQ(programs, std::string::npos) << out;
            // A missing line proves little by itself, since a command that never looked would also
            // print none; the record of reads shows that the scan took place. The first case even
            // has the listed program running, and that adds no line either.
            EXPECT_FALSE(fake.processes.read.empty());  // it looked
        } else {
            EXPECT_NE(out.find(c.named), std::string::npos) << out;
        }
    }
}

}  // namespace
