// A shutdown lock counts as use: CheckProcesses answers true while a program holds one, with
// who and why in the log; a list that cannot be read counts as a held lock and says so once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/unit/log_lines.h"

namespace {

const std::string kLogPath = "/opt/vespera/vespera.log";

// One row is one CheckProcesses call on a new platform and module, so no state passes from row to
// row.
struct LockCase {
    const char* what;
    bool listedRunning;  // a listed program runs
    LockQuery answer;
    bool inUse;
    // Zero shows that a listed program already settles the answer, so the locks are not looked at.
    int queries;  // lock queries made by one call
    std::vector<LoggedMessage> lines;
};

const char kStopped[] = "     LapTime=[  0,  0, 0] --- All process stopped!";
// The name, pid and reason must match what the tests put into fake.power.lock.
const char kLocked[] =
    "     LapTime=[  0,  0, 0] --- [nightly backup] Shutdown locked! pid=4242 why=[copying]";
const char kWarning[] = "     Warning --- shutdown locks cannot be read; counted as held";

TEST(ShutdownLock, CountsAsUseLikeAListedProgram) {
    const LockCase cases[] = {
        {"no program, no lock",
         false,
         LockQuery::None,
         false,
         1,
         {{"LOG", "process_probe.cpp", kStopped}}},
        {"a lock",
         false,
         LockQuery::Held,
         true,
         1,
         {{"LOG", "process_probe.cpp", kStopped}, {"LOG", "process_probe.cpp", kLocked}}},
        {"a listed program: the locks are not asked",
         true,
         LockQuery::Held,
         true,
         0,
         {{"LOG", "process_probe.cpp", "     LapTime=[  0,  0, 0] --- [backup] Under execute!"}}},
        {"logind does not answer",
         false,
         LockQuery::Unknown,
         true,
         1,
         {{"LOG", "process_probe.cpp", kStopped}, {"WRN", "process_probe.cpp", kWarning}}},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform fake;
        FakeProcess process;
        process.id = 8;
        // "idle" runs but is not on the list, so the module sees a process and still reports all
        // listed ones stopped.
        process.name = c.listedRunning ? "backup" : "idle";
        fake.processes.list = {process};
        fake.power.lockAnswer = c.answer;
        // The holder is filled in even for None and Unknown, where the expected lines leave it
        // out: the answer, not leftover text, decides what is logged.
        std::strcpy(fake.power.lock.who, "nightly backup");
        std::strcpy(fake.power.lock.why, "copying");
        fake.power.lock.pid = 4242;
        ServiceModule module(fake.os);
        module.OpenLog(DBG);
        // The name and the count go together, since the settings are written here directly instead
        // of being read from a profile.
        std::strcpy(module.settings.ProcName[0], "backup");
        module.settings.ProcNameCount = 1;
        EXPECT_EQ(module.CheckProcesses(), c.inUse);
        EXPECT_EQ(fake.power.lockQueries, c.queries);
        // Compares the whole log in order, so an extra line fails too: the program result comes
        // before the lock or the warning.
        EXPECT_EQ(LoggedMessages(fake.files, kLogPath), c.lines);
    }
}

// With no program names set, the "All process stopped!" line is absent and the lock line stands
// alone, yet the lock is still asked for and counts as use.
TEST(ShutdownLock, HoldsAlsoWithoutListedPrograms) {
    FakePlatform fake;
    fake.power.lockAnswer = LockQuery::Held;
    std::strcpy(fake.power.lock.who, "nightly backup");
    std::strcpy(fake.power.lock.why, "copying");
    fake.power.lock.pid = 4242;
    ServiceModule module(fake.os);
    module.OpenLog(DBG);
    EXPECT_TRUE(module.CheckProcesses());
    EXPECT_EQ(LoggedMessages(fake.files, kLogPath),
              (std::vector<LoggedMessage>{{"LOG", "process_probe.cpp", kLocked}}));
}

TEST(ShutdownLock, AnUnreadableListIsReportedOnceARun) {
    FakePlatform fake;
    fake.power.lockAnswer = LockQuery::Unknown;
    ServiceModule module(fake.os);
    module.OpenLog(DBG);
    // The same module is asked three times. The lock list is queried again at each call, so the
    // three queries below go with a single warning: what is held back is the repeated log line,
    // not the look or its answer of true.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(module.CheckProcesses());
    EXPECT_EQ(fake.power.lockQueries, 3);
    EXPECT_EQ(LoggedMessages(fake.files, kLogPath),
              (std::vector<LoggedMessage>{{"WRN", "process_probe.cpp", kWarning}}));
}

}  // namespace
