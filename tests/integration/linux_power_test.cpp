// The systemctl power facility against a recording stand-in. PATH holds only the stand-in's
// directory while a request runs, so the machine's own systemctl can never be reached.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/power.h"
#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/integration/fake_logind_bus.h"
#include "tests/integration/scratch_directory.h"
#include "tests/unit/log_lines.h"

namespace {

// Sets PATH for the life of the object and puts the old one back.
class PathOverride {
public:
    // Whether PATH was set is kept apart from its value, because an unset PATH and an empty one
    // have to be put back differently.
    explicit PathOverride(const std::string& path) {
        const char* old = std::getenv("PATH");
        hadPath_ = old != nullptr;
        // Copied before the setenv below, which may overwrite or free the text that getenv points
        // to.
        if (hadPath_) old_ = old;
        setenv("PATH", path.c_str(), 1);
    }
    ~PathOverride() {
        if (hadPath_)
            setenv("PATH", old_.c_str(), 1);
        else
            unsetenv("PATH");
    }

private:
    bool hadPath_ = false;
    std::string old_;
};

// A `systemctl` (or another program) in its own directory that writes each argument in
// brackets, one call a line, and exits with `status`. Only shell builtins, so it runs with PATH
// holding nothing else.
class StandIn {
public:
    // ok() stays false unless the directory, the script and its mode all succeed, so a test
    // asserts it before relying on Calls(). The record's path is spliced into the script between
    // single quotes, so it must not contain one itself.
    explicit StandIn(int status, const std::string& program = "systemctl") {
        if (!dir_.ok()) return;
        std::ofstream script(dir_ / program);
        script << "#!/bin/sh\n"
               << "for a in \"$@\"; do printf '[%s]' \"$a\" >> '" << Record() << "'; done\n"
               << "printf '\\n' >> '" << Record() << "'\n"
               << "exit " << status << "\n";
        // Closing flushes the text, so that good() also covers a failed write. It also has to come
        // before the script is run: Linux refuses to execute a file that is still open for
        // writing.
        script.close();
        // A stream creates its file without execute permission, and a PATH search would not run it
        // like that.
        ok_ = script.good() && chmod((dir_ / program).c_str(), 0755) == 0;
    }
    bool ok() const { return ok_; }
    const std::string& dir() const { return dir_.path(); }
    std::string Record() const { return dir_ / "record"; }
    // One entry for each run of the script, in order. If it was never run there is no record file
    // and the list is empty; a run without arguments gives one empty entry.
    std::vector<std::string> Calls() const {
        std::ifstream in(Record());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    ScratchDirectory dir_;
    bool ok_ = false;
};

TEST(LinuxPower, EachRequestRunsSystemctlWithItsArguments) {
    struct Case {
        uint32_t flags;
        const char* arguments;
        const char* name;
    };
    // The rows that ignore inhibitors are the first two with 4 added to the flags: 3 becomes 7,
    // still a reboot, and 9 becomes 13, still a poweroff.
    const Case cases[] = {
        {3, "[reboot][--check-inhibitors=yes]", "systemctl reboot --check-inhibitors=yes"},
        {9, "[poweroff][--check-inhibitors=yes]", "systemctl poweroff --check-inhibitors=yes"},
        {7, "[reboot][--ignore-inhibitors]", "systemctl reboot --ignore-inhibitors"},
        {13, "[poweroff][--ignore-inhibitors]", "systemctl poweroff --ignore-inhibitors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        StandIn standIn(0);
        ASSERT_TRUE(standIn.ok());
        LinuxPower power;
        EXPECT_TRUE(power.EnableShutdownPrivilege());
        EXPECT_STREQ(power.RequestName(c.flags), c.name);
        PathOverride path(standIn.dir());
        EXPECT_EQ(power.ExitWindows(c.flags, 0), 0u);
        EXPECT_EQ(standIn.Calls(), std::vector<std::string>{c.arguments});
    }
}

TEST(LinuxPower, AFailingSystemctlReportsItsExitStatus) {
    // 255 is the largest exit status a process can hand to its parent, so the range is tried up to
    // its end.
    for (int status : {1, 3, 255}) {
        SCOPED_TRACE(status);
        StandIn standIn(status);
        ASSERT_TRUE(standIn.ok());
        LinuxPower power;
        PathOverride path(standIn.dir());
        EXPECT_EQ(power.ExitWindows(9, 0), static_cast<uint32_t>(status));
        EXPECT_EQ(standIn.Calls(), std::vector<std::string>{"[poweroff][--check-inhibitors=yes]"});
    }
}

TEST(LinuxPower, NoSystemctlOnPathReportsNotFound) {
    ScratchDirectory empty;
    ASSERT_TRUE(empty.ok());
    LinuxPower power;
    PathOverride path(empty.path());
    // No program ran, so the result is an errno value instead of an exit status; both come back
    // through the same return value.
    EXPECT_EQ(power.ExitWindows(9, 0), static_cast<uint32_t>(ENOENT));
}

TEST(LinuxPower, ShutdownProcLogsTheRefusedCommand) {
    StandIn standIn(1);
    ASSERT_TRUE(standIn.ok());
    FakePlatform fake;
    LinuxPower power;
    // Only the power facility is real here. The log goes to the fake files, where LoggedMessages
    // reads it back, and the fake clock keeps the lap time in the expected lines at zero.
    Platform os{fake.clock,     fake.runtime,    fake.profile,  fake.files,   fake.registry,
                fake.services,  fake.dispatcher, fake.eventLog, fake.console, power,
                fake.processes, fake.icmp,       fake.messages, fake.strings, fake.text,
                fake.dialogs,   fake.com, fake.loadCounters,        /*instance=*/1};
    ServiceModule module(os);
    module.OpenLog(DBG);
    {
        PathOverride path(standIn.dir());
        module.ShutdownProc(4);
    }
    EXPECT_EQ(standIn.Calls(), std::vector<std::string>{"[poweroff][--ignore-inhibitors]"});
    EXPECT_EQ(LoggedMessages(fake.files, "/opt/vespera/vespera.log"),
              (std::vector<LoggedMessage>{
                  {"LOG", "shutdown.cpp", "     LapTime=[  0,  0, 0] --- ShutdownProc(4)!!!"},
                  {"ERR", "shutdown.cpp",
                   "     Error --- systemctl poweroff --ignore-inhibitors; function error! [1]"}}));
}

// Sets an environment variable for the life of the object and removes it again.
class EnvOverride {
public:
    // Only the pointer to the name is kept, so the name must outlive the object, as the string
    // literals passed here do. The value may be a temporary, since setenv copies it.
    EnvOverride(const char* name, const std::string& value) : name_(name) {
        setenv(name, value.c_str(), 1);
    }
    ~EnvOverride() { unsetenv(name_); }

private:
    const char* name_;
};

// The wall clock in microseconds since the epoch, the unit of logind's schedule. The seconds are
// widened before the multiplication, since a product such as 1798065000 * 1000000 is far beyond 32
// bits.
uint64_t RealtimeUsecNow() {
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

// A file that cannot be opened reads as empty text, so a missing mark fails the comparison with
// its expected line.
std::string FileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The announcement: the wall message, then logind's dry-run schedule at now plus the seconds,
// whose time the mark keeps; the cancel is `shutdown -c`, and it forgets the mark.
TEST(LinuxPower, TheNoticeIsADryRunScheduleOfLogindsMarkedAsOurOwn) {
    FakeLogindBus logind;
    ASSERT_TRUE(logind.ok());
    ASSERT_TRUE(logind.Start());
    ScratchDirectory run;
    ASSERT_TRUE(run.ok());
    // The test does not make the `vespera` directory, so the request has to create it before it
    // can write the mark.
    EnvOverride mark("VESPERA_OWN_SCHEDULE", run / "vespera/scheduled");
    LinuxPower power;
    // The leading dash, the shell's special characters and the Japanese text would each come out
    // changed if the message were taken for an option, expanded by a shell or re-encoded.
    const char* message = "-22:05 に電源OFF; $(touch x) `id`";
    // The clock is read on both sides of the request, each time with the 330 seconds added, so the
    // scheduled time must lie between the two however long the request takes.
    const uint64_t before = RealtimeUsecNow() + 330u * 1000000u;
    EXPECT_EQ(power.ScheduleShutdown(9, 330, message), 0u);
    const uint64_t after = RealtimeUsecNow() + 330u * 1000000u;
    const std::vector<std::string> calls = logind.Calls();
    // An assertion, because the entries are indexed below.
    ASSERT_EQ(calls.size(), 2u);
    // The message is one argument as it was given.
    EXPECT_EQ(calls[0], std::string("SetWallMessage ") + message + " true");
    const std::string schedule = "ScheduleShutdown dry-poweroff ";
    ASSERT_EQ(calls[1].compare(0, schedule.size(), schedule), 0) << calls[1];
    const uint64_t usec = std::stoull(calls[1].substr(schedule.size()));
    EXPECT_GE(usec, before);
    EXPECT_LE(usec, after);
    EXPECT_EQ(FileText(run / "vespera/scheduled"), "USEC=" + std::to_string(usec) + "\n");

    // Flags 7 ask for a reboot. The second request adds two calls to the first two, so its
    // schedule is the entry at index 3, after its wall message at index 2.
    EXPECT_EQ(power.ScheduleShutdown(7, 60, "restart"), 0u);
    ASSERT_EQ(logind.Calls().size(), 4u);
    EXPECT_EQ(logind.Calls()[3].rfind("ScheduleShutdown dry-reboot ", 0), 0u);

    StandIn shutdown(0, "shutdown");
    ASSERT_TRUE(shutdown.ok());
    {
        PathOverride path(shutdown.dir());
        EXPECT_EQ(power.CancelShutdown(), 0u);
    }
    EXPECT_EQ(shutdown.Calls(), std::vector<std::string>{"[-c]"});
    // The mark must be gone after the cancel; otherwise its time would remain to be compared with
    // a later schedule.
    EXPECT_NE(access((run / "vespera/scheduled").c_str(), F_OK), 0);
}

// Whose schedule is pending: logind's file against the mark, by the schedule's time.
TEST(LinuxPower, OnlyAScheduleWhoseTimeTheMarkKeepsIsOurOwn) {
    struct Case {
        const char* what;
        const char* schedule;  // nullptr: no schedule file
        const char* mark;      // nullptr: no mark
        PendingShutdown pending;
    };
    // Only equal times make a schedule our own; the other lines of the file do not matter. The
    // foreign schedule over our mark differs by 600000000 microseconds, ten minutes. A time
    // missing on either side matches nothing, so such a schedule counts as foreign.
    const Case cases[] = {
        {"nothing", nullptr, nullptr, PendingShutdown::None},
        {"only a stale mark", nullptr, "USEC=5\n", PendingShutdown::None},
        {"ours", "USEC=1798065000000000\nWARN_WALL=1\nMODE=dry-poweroff\n",
         "USEC=1798065000000000\n", PendingShutdown::Own},
        {"someone's without a mark", "USEC=1798065000000000\nMODE=reboot\n", nullptr,
         PendingShutdown::Foreign},
        {"someone's over our mark", "USEC=1798065600000000\nMODE=reboot\n",
         "USEC=1798065000000000\n", PendingShutdown::Foreign},
        {"a schedule without its time", "MODE=poweroff\n", "USEC=1798065000000000\n",
         PendingShutdown::Foreign},
        {"a mark without a time", "USEC=1798065000000000\n", "USEC=\n", PendingShutdown::Foreign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, so that no schedule or mark is left over from the case
        // before.
        ScratchDirectory dir;
        ASSERT_TRUE(dir.ok());
        EnvOverride schedule("VESPERA_SHUTDOWN_SCHEDULE", dir / "scheduled");
        EnvOverride mark("VESPERA_OWN_SCHEDULE", dir / "mark");
        // The temporary stream is closed at the end of the statement, so the text is in the file
        // before the query reads it.
        if (c.schedule != nullptr) std::ofstream(dir / "scheduled") << c.schedule;
        if (c.mark != nullptr) std::ofstream(dir / "mark") << c.mark;
        LinuxPower power;
        EXPECT_EQ(power.QueryPendingShutdown(), c.pending);
    }
}

// The wake alarm is written to a FIFO whose reading end is held open, so that everything
// written, in order, is read back afterwards: the clearing "0" first, then the alarm's seconds.
std::string AlarmWrites(const LocalTime& at, const char* adjtimeThirdLine) {
    ScratchDirectory dir;
    // Failures are returned as words, which can equal no expected string of digits, so the
    // comparison fails and shows the reason.
    if (!dir.ok() || mkfifo((dir / "wakealarm").c_str(), 0600) != 0) return "no fifo";
    // The third line of adjtime says whether the hardware clock runs on UTC or on local time; the
    // two lines before it only fill their places.
    std::ofstream(dir / "adjtime") << "0.0 0 0.0\n0\n" << adjtimeThirdLine << "\n";
    EnvOverride device("VESPERA_RTC_WAKEALARM", dir / "wakealarm");
    EnvOverride adjtime("VESPERA_ADJTIME", dir / "adjtime");
    // Opened before the alarm is set: without a reader, a writer's open of the FIFO would block or
    // fail. O_NONBLOCK lets this open succeed while there is no writer yet.
    const int reader = open((dir / "wakealarm").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) return "no reader";
    LinuxPower power;
    const uint32_t result = power.SetWakeAlarm(at);
    std::string writes;
    char buffer[256];
    // Ends at 0, once the FIFO is drained and no writer has it open, or at -1 on an error.
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) writes.append(buffer, n);
    close(reader);
    if (result != 0) writes += " error " + std::to_string(result);
    return writes;
}

TEST(LinuxPower, TheWakeAlarmIsClearedThenSetInTheRtcsTimeBase) {
    const char* oldTz = std::getenv("TZ");
    // Copied before TZ is replaced, for the same reason as in PathOverride.
    const std::string savedTz = oldTz != nullptr ? oldTz : "";
    // POSIX counts the offset westward, so -9 means nine hours ahead of UTC.
    setenv("TZ", "JST-9", 1);
    tzset();
    LocalTime at;
    at.year = 2026;
    at.month = 12;
    at.day = 24;
    at.hour = 7;
    at.minute = 30;
    // 07:30 in Tokyo on the 24th is 22:30 UTC on the 23rd; an RTC on local time counts the former.
    EXPECT_EQ(AlarmWrites(at, "UTC"),
              "0"
              "1798065000");
    // 32400 seconds more than the UTC result, which is the nine hours of the zone.
    EXPECT_EQ(AlarmWrites(at, "LOCAL"),
              "0"
              "1798097400");
    if (oldTz != nullptr)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    // The C library has to read the restored zone again, or later tests in this program could go
    // on with Tokyo time.
    tzset();
}

TEST(LinuxPower, AWakeAlarmThatCannotBeWrittenReportsItsError) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    // The parent directory does not exist, so the open fails with ENOENT even if it were allowed
    // to create the file.
    EnvOverride device("VESPERA_RTC_WAKEALARM", dir / "missing/wakealarm");
    LinuxPower power;
    EXPECT_EQ(power.SetWakeAlarm(LocalTime{}), static_cast<uint32_t>(ENOENT));
}

}  // namespace
