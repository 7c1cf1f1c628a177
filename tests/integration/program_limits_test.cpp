// Every program the Linux layer starts has a time limit: one that hangs is killed at its limit
// with everything it started, one that refuses fails, and either way its step counts as a
// failure; a failure to ask for the shutdown locks counts as a held lock. A stop ends the program
// in progress at once, and only the cancel of the service's own shutdown still runs after it.
// All on real processes: stand-in scripts found on PATH.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/linux/inhibitors.h"
#include "platform/linux/power.h"
#include "platform/linux/run_program.h"
#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/integration/program_stand_in.h"
#include "tests/unit/log_lines.h"

namespace {

// True when the process whose pid the file holds has ended: gone, or a zombie nobody has reaped
// yet.
bool EndedNow(const std::string& pidFile) {
    std::ifstream in(pidFile);
    long pid = 0;
    if (!(in >> pid) || pid <= 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// A kill is delivered on its own time: a helper the kill reached ends within moments.
bool Ended(const std::string& pidFile) {
    for (int i = 0; i < 500; ++i) {
        if (EndedNow(pidFile)) return true;
        usleep(10000);
    }
    return false;
}

struct HangCase {
    const char* what;
    const char* body;  // $1 of the script's own: the file to write the helper's pid to
};

// The hanging bodies: the program itself, a helper it started that holds its output open, and a
// program that ignores the polite signals.
const HangCase kHangs[] = {
    {"waits for ever", "echo $$ > \"$PIDFILE\"; exec /bin/sleep 600"},
    {"its helper holds the output", "/bin/sleep 600 & echo $! > \"$PIDFILE\"; wait"},
    {"ignores TERM and HUP", "trap '' TERM HUP INT; /bin/sleep 600 & echo $! > \"$PIDFILE\"; wait"},
};

}  // namespace

TEST(ProgramLimits, AProgramThatHangsIsKilledAtItsLimitWithWhatItStarted) {
    for (const HangCase& c : kHangs) {
        for (bool collect : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (collect ? ", output collected" : ""));
            ProgramStandIns programs;
            ASSERT_TRUE(programs.Add("hangs", c.body));
            VariableOverride pidFile("PIDFILE", programs.File("pid"));
            VariableOverride path("PATH", programs.dir());
            const char* argv[] = {"hangs", "x", nullptr};
            std::string output;
            const ProgramOutcome outcome = collect ? RunProgramOutput(argv, output, 1024, 300)
                                                   : RunProgramFor(argv, 300, OnStop::Continue);
            EXPECT_TRUE(outcome.timedOut);
            EXPECT_FALSE(Succeeded(outcome));
            EXPECT_EQ(RunProgram(argv, 300), -1);
            EXPECT_TRUE(Ended(programs.File("pid"))) << "the helper still runs";
        }
    }
}

TEST(ProgramLimits, AProgramThatRefusesOrIsMissingFailsAndOneThatAnswersIsRead) {
    ProgramStandIns programs;
    ASSERT_TRUE(programs.Add("refuses", "exit 3"));
    ASSERT_TRUE(programs.Add("answers", "printf 'a(ssssuu) 0\\n'"));
    VariableOverride path("PATH", programs.dir());
    const char* refuses[] = {"refuses", nullptr};
    const char* answers[] = {"answers", nullptr};
    const char* missing[] = {"missing", nullptr};
    EXPECT_EQ(RunProgram(refuses, kQueryLimitMs), 3);
    EXPECT_FALSE(Succeeded(RunProgramFor(refuses, kQueryLimitMs)));
    const ProgramOutcome notFound = RunProgramFor(missing, kQueryLimitMs);
    EXPECT_FALSE(notFound.started);
    EXPECT_EQ(notFound.error, ENOENT);
    std::string output;
    EXPECT_TRUE(Succeeded(RunProgramOutput(answers, output, 1024, kQueryLimitMs)));
    EXPECT_EQ(output, "a(ssssuu) 0\n");
}

// A stop is final, so it runs in a process of its own: a systemctl that never returns is ended
// by the stop at once, later requests are not made, and the cancel still runs.
TEST(ProgramLimitsDeathTest, AStopEndsTheRequestInProgressAndOnlyTheCancelRunsAfterIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ProgramStandIns programs;
            bool ok = programs.Add("systemctl", "echo $$ > \"$PIDFILE\"; exec /bin/sleep 600") &&
                      programs.Add("shutdown", "exit 0");
            VariableOverride pidFile("PIDFILE", programs.File("pid"));
            VariableOverride path("PATH", programs.dir());
            LinuxPower power;
            uint32_t result = 0;
            std::thread step([&] { result = power.ExitWindows(9, 0); });
            while (access(programs.File("pid").c_str(), F_OK) != 0) usleep(1000);
            power.Interrupt();  // what the stop control does
            step.join();
            ok = ok && result == kErrorRequestCancelled && Ended(programs.File("pid"));
            ok = ok && power.ExitWindows(13, 0) == kErrorRequestCancelled;
            ok = ok && power.CancelShutdown() == 0;
            ok = ok && programs.Calls() == "[poweroff][--check-inhibitors=yes]\n[-c]\n";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
