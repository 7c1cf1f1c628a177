// logind asked through sd-bus, against a stand-in logind on a bus of the test's own: the
// shutdown locks, the users' sessions and their idleness, a logind that refuses or does not
// answer, a bus without logind, and a stop during a call.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/inhibitors.h"
#include "platform/linux/logind_bus.h"
#include "platform/linux/power.h"
#include "platform/linux/user_sessions.h"
#include "tests/integration/fake_logind_bus.h"

namespace {

// A lock counts as blocking when its colon-separated list holds the whole word shutdown and its
// mode is block. The answer is the first such lock in the order logind lists them.
TEST(LogindBus, TheFirstBlockingShutdownLockIsFound) {
    struct Case {
        const char* what;
        std::vector<FakeInhibitor> locks;
        LockQuery result;
        const char* who;
        const char* why;
        uint32_t pid;
    };
    // 300 characters are more than either text field of ShutdownLock can hold, so both texts have
    // to be cut.
    const std::string longWho(300, 'w');
    const std::string longWhy(300, 'y');
    // In the third row the delay lock of pid 36 is passed over, the block lock of pid 35 is taken,
    // and pid 34 is never reported although it blocks too. Quotes, a backslash, a newline and a
    // two-byte UTF-8 letter must come through unchanged.
    const Case cases[] = {
        {"none", {}, LockQuery::None, "", "", 0},
        {"a delay lock and a sleep lock do not block a shutdown",
         {{"shutdown:sleep", "x", "y", "delay", 0, 36}, {"sleep", "a", "b", "block", 0, 37}},
         LockQuery::None,
         "",
         "",
         0},
        {"the first blocking one, texts as given",
         {{"shutdown:sleep", "x", "y", "delay", 0, 36},
          {"shutdown", "my \"backup\" tool", "copying\\now\n\xC3\xA9", "block", 0, 35},
          {"shutdown", "second", "z", "block", 0, 34}},
         LockQuery::Held,
         "my \"backup\" tool",
         "copying\\now\n\xC3\xA9",
         35},
        {"shutdown among others",
         {{"sleep:shutdown:idle", "b", "c", "block", 0, 9}},
         LockQuery::Held,
         "b",
         "c",
         9},
        {"not shutdown but a name like it",
         {{"shutdowns", "b", "c", "block", 0, 9}},
         LockQuery::None,
         "",
         "",
         0},
        {"long texts are cut, still ended",
         {{"shutdown", longWho, longWhy, "block", 0, 1}},
         LockQuery::Held,
         "",
         "",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLogindBus logind;
        ASSERT_TRUE(logind.ok());
        logind.inhibitors = c.locks;
        ASSERT_TRUE(logind.Start());
        ShutdownLock lock;
        EXPECT_EQ(QueryLogindShutdownLock(lock), c.result);
        // The row with the long texts is recognised by its length, because its expected text
        // depends on the field sizes: as many letters as fit, less one byte for the terminator.
        if (c.locks.size() == 1 && c.locks[0].who.size() == 300) {
            EXPECT_EQ(std::string(lock.who), std::string(sizeof lock.who - 1, 'w'));
            EXPECT_EQ(std::string(lock.why), std::string(sizeof lock.why - 1, 'y'));
        } else {
            EXPECT_STREQ(lock.who, c.who);
            EXPECT_STREQ(lock.why, c.why);
        }
        // The rows that find nothing expect pid 0 and empty texts, so a lock that was looked at
        // and passed over must not leave its details behind.
        EXPECT_EQ(lock.pid, c.pid);
    }
}

// A logind that refuses, one that does not answer within the limit, a bus without logind and
// no bus at all: no lock list, so the locks are Unknown and the sessions cannot be asked.
TEST(LogindBus, ALogindThatCannotAnswerGivesNoList) {
    struct Case {
        const char* what;
        bool daemon;
        bool logind;
        FakeAnswer answer;
        // Only the silent logind is held to an exact code, since a timeout must be told apart from
        // the other failures.
        uint32_t sessionsError;  // 0: any error
    };
    const Case cases[] = {
        {"refuses", true, true, FakeAnswer::Refuse, 0},
        {"does not answer", true, true, FakeAnswer::Silent, kErrorRequestTimedOut},
        {"not on the bus", true, false, FakeAnswer::Reply, 0},
        {"no bus", false, false, FakeAnswer::Reply, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<FakeLogindBus> logind;
        if (c.daemon) {
            logind = std::make_unique<FakeLogindBus>();
            ASSERT_TRUE(logind->ok());
            logind->answer = c.answer;
            // Without Start the bus daemon is there but nobody on it answers as logind, which is
            // the third row.
            if (c.logind) {
                ASSERT_TRUE(logind->Start());
            }
        } else {
            // The address leads to a socket that does not exist. Closing the bus afterwards drops
            // any connection left from an earlier row, which could otherwise be used in place of
            // the new address.
            setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent-vespera/bus", 1);
            CloseLogindBus();
        }
        ShutdownLock lock;
        EXPECT_EQ(QueryLogindShutdownLock(lock), LockQuery::Unknown);
        LinuxUserSessions sessions;
        struct Counter final : SessionVisitor {
            // The comma expression counts the visit and then returns true, so the count would show
            // every session told and not just the first.
            bool Visit(const UserSession&) override { return ++count, true; }
            int count = 0;
        } counter;
        const uint32_t error = sessions.VisitSessions(counter);
        EXPECT_NE(error, 0u);
        if (c.sessionsError != 0) {
            EXPECT_EQ(error, c.sessionsError);
        }
        EXPECT_EQ(counter.count, 0);
        // Asked after the failed visit, so this checks what the object reports once logind has let
        // it down.
        EXPECT_FALSE(sessions.CanAsk());
        if (!c.daemon) unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
    CloseLogindBus();
}

// The texts are copied into strings of its own, so they can be compared after the visit is over.
struct Seen {
    std::string id, where;
    bool idleKnown;
    uint32_t idleSeconds;
};

struct Collector final : SessionVisitor {
    bool Visit(const UserSession& s) override {
        seen.push_back({s.id, s.where, s.idleKnown, s.idleSeconds});
        return true;
    }
    std::vector<Seen> seen;
};

// Each kind of session as logind tells it, and what its last input is taken to be.
// Whole minutes back on the monotonic clock, as many as `minutes` but no more than the machine
// has been up: that clock starts at boot, so a machine up for 10 minutes has no moment 40 minutes
// back on it, and logind gives none. (0 is logind's "not given", so the moment is never 0.)
uint64_t MonotonicMinutesBack(uint64_t minutes) {
    const uint64_t minute = 60u * 1000000u;
    const uint64_t up = FakeNowUsec(CLOCK_MONOTONIC) - 1;
    return std::min(minutes, up / minute);
}

TEST(LogindBus, EachUserSessionIsToldWithItsTimeSinceInput) {
    const uint64_t realNow = FakeNowUsec(CLOCK_REALTIME);
    const uint64_t monoNow = FakeNowUsec(CLOCK_MONOTONIC);
    const uint64_t minute = 60u * 1000000u;
    const uint64_t idle40 = MonotonicMinutesBack(40), typed3 = MonotonicMinutesBack(3);
    struct Case {
        const char* what;
        FakeSession session;
        bool shown;
        bool idleKnown;
        uint32_t idleMinutes;
    };
    auto session = [](const char* type, bool hint, uint64_t since, uint64_t sinceMono,
                      const char* cls = "user") {
        FakeSession s;
        s.id = "7";
        s.user = "anna";
        s.type = type;
        s.sessionClass = cls;
        s.idleHint = hint;
        s.idleSince = since;
        s.idleSinceMonotonic = sinceMono;
        return s;
    };
    const Case cases[] = {
        {"a desktop in use",
         session("x11", false, realNow - 90 * minute, monoNow - MonotonicMinutesBack(90) * minute),
         true, true, 0},
        {"a wayland desktop idle for 40 minutes (or since boot, if less)",
         session("wayland", true, realNow - 40 * minute, monoNow - idle40 * minute), true, true,
         static_cast<uint32_t>(idle40)},
        {"a terminal typed in 3 minutes ago (or since boot, if less)",
         session("tty", false, realNow - 3 * minute, monoNow - typed3 * minute), true, true,
         static_cast<uint32_t>(typed3)},
        {"a terminal idle for 2 hours, by the real-time clock only",
         session("tty", true, realNow - 120 * minute, 0), true, true, 120},
        {"a terminal that tells no time", session("tty", false, 0, 0), true, false, 0},
        {"a greeter is no user's", session("x11", false, 0, 0, "greeter"), false, false, 0},
        {"nor the user's manager", session("unspecified", false, 0, 0, "manager"), false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLogindBus logind;
        ASSERT_TRUE(logind.ok());
        logind.sessions = {c.session};
        ASSERT_TRUE(logind.Start());
        LinuxUserSessions sessions;
        Collector collector;
        ASSERT_EQ(sessions.VisitSessions(collector), 0u);
        ASSERT_EQ(collector.seen.size(), c.shown ? 1u : 0u);
        if (!c.shown) continue;
        EXPECT_EQ(collector.seen[0].id, "7");
        EXPECT_EQ(collector.seen[0].where, "pts/0");
        EXPECT_EQ(collector.seen[0].idleKnown, c.idleKnown);
        if (c.idleKnown) {
            EXPECT_EQ(collector.seen[0].idleSeconds / 60u, c.idleMinutes);
        }
    }
}

// Several sessions, one refusing its properties: every user session is told, the refusing one
// with its idleness not known.
TEST(LogindBus, ASessionThatRefusesItsPropertiesIsToldAsNotKnown) {
    FakeLogindBus logind;
    ASSERT_TRUE(logind.ok());
    FakeSession a;
    a.id = "1";
    a.user = "anna";
    a.idleHint = true;
    const uint64_t idle10 = MonotonicMinutesBack(10);
    a.idleSinceMonotonic = FakeNowUsec(CLOCK_MONOTONIC) - idle10 * 60u * 1000000u;
    FakeSession b = a;
    b.id = "2";
    b.refuse = true;
    FakeSession c = a;
    c.id = "3";
    logind.sessions = {a, b, c};
    ASSERT_TRUE(logind.Start());
    LinuxUserSessions sessions;
    Collector collector;
    ASSERT_EQ(sessions.VisitSessions(collector), 0u);
    ASSERT_EQ(collector.seen.size(), 3u);
    EXPECT_TRUE(collector.seen[0].idleKnown);
    EXPECT_FALSE(collector.seen[1].idleKnown);
    EXPECT_TRUE(collector.seen[2].idleKnown);
    EXPECT_EQ(collector.seen[2].idleSeconds / 60u, idle10);
}

// The announcement refused by logind leaves no mark behind.
TEST(LogindBus, AnAnnouncementThatIsRefusedLeavesNoMark) {
    struct Case {
        const char* what;
        FakeAnswer answer;
        const char* scheduleRefusal;
        uint32_t result;
    };
    // The refusals come back as errno values: access denied as EACCES, invalid arguments as
    // EINVAL. In the second row logind answers in general and turns down just the schedule call.
    const Case cases[] = {
        {"refused", FakeAnswer::Refuse, "", EACCES},
        {"the schedule alone is refused", FakeAnswer::Reply, SD_BUS_ERROR_INVALID_ARGS, EINVAL},
        {"not answered", FakeAnswer::Silent, "", kErrorRequestTimedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLogindBus logind;
        ASSERT_TRUE(logind.ok());
        logind.answer = c.answer;
        logind.scheduleRefusal = c.scheduleRefusal;
        ASSERT_TRUE(logind.Start());
        // A new directory for each row, so a mark found later could only come from this row's
        // announcement.
        ScratchDirectory run;
        setenv("VESPERA_OWN_SCHEDULE", (run / "scheduled").c_str(), 1);
        LinuxPower power;
        EXPECT_EQ(power.ScheduleShutdown(9, 90, "bye"), c.result);
        // A nonzero result from access means that the file is not there.
        EXPECT_NE(access((run / "scheduled").c_str(), F_OK), 0);
        unsetenv("VESPERA_OWN_SCHEDULE");
    }
}

// A stop is final, so it runs in a process of its own: a call that logind leaves unanswered
// ends at the stop, long before its limit, and no later call is made.
TEST(LogindBusDeathTest, AStopEndsTheCallInProgress) {
    // In this style the child runs the test binary afresh instead of going on from a fork, which
    // matters because the statement starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Checks failing in the child would not reach the parent, so they are gathered in ok and told
    // by the exit code. The result starts as None, so Unknown can only come from the interrupted
    // query.
    EXPECT_EXIT(
        {
            bool ok = true;
            {  // the stand-in's daemon goes before the exit
                FakeLogindBus logind;
                logind.answer = FakeAnswer::Silent;
                ok = logind.ok() && logind.Start();
                LinuxPower power;
                LockQuery result = LockQuery::None;
                std::thread step([&] {
                    ShutdownLock lock;
                    // Written on the second thread and read only after the join, so it needs no
                    // lock.
                    result = QueryLogindShutdownLock(lock);
                });
                usleep(200000);  // the call is on its way; the stop comes within its limit
                power.Interrupt();
                step.join();
                ok = ok && result == LockQuery::Unknown;
                LinuxUserSessions sessions;
                Collector collector;
                ok = ok && sessions.VisitSessions(collector) == kErrorRequestCancelled;
            }
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
