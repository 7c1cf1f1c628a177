// The step that powers off looks once more at every kind of use right before it asks the system,
// and asks with the kind's own force; a notice of any length is watched to its end, where the
// service itself makes the request. A shutdown of someone else's is never announced over,
// cancelled or taken for the service's own; one of its own that an earlier run left is cancelled
// at start-up. The notice's time comes from the clock's calendar.
#include <cstdlib>
#include <ctime>

#include "tests/unit/scheduler_fixture.h"

namespace {

// Steps the scheduler through standby, the shutdown step, the notice and the hold, and checks
// which power requests, cancellations, log lines and modes result. ReachShutdownStep takes the
// first tick; after it, each SchedulerTick is the announcement, a quiet minute of the notice, or
// the step that looks again and asks. Scripted probe answers have to be set right before the tick
// that makes the last look, since an earlier tick could use them. The zone test stands apart and
// checks the time in the notice's text.
class LastLookTest : public SchedulerTest {
protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        // The looping tests call SetUp again for each case, so the calls, the pending shutdown and
        // the failure code of the case before have to go.
        fake.power = FakePower{};
        calls().realShutdown = true;
        module.LoadScheduleTexts(fake.os.instance);
        SetWindow(true);
        SetWorkingHours(false);
        module.settings.ShutdownTrigger = TriggerClientExtend;
        module.settings.ShudownRange = 0;
    }
    int Count(const std::string& call) {
        int n = 0;
        for (const std::string& c : fake.power.calls) n += c == call ? 1 : 0;
        return n;
    }
    int CountPrefix(const std::string& prefix) {
        int n = 0;
        // rfind from position 0 can match only at the start, so "ExitWindows" counts the requests
        // of all kinds together.
        for (const std::string& c : fake.power.calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // The standby step finds nothing, the shutdown step follows.
    void ReachShutdownStep() {
        module.SchedulerTick();
        ASSERT_EQ(module.Mode, ModeShutdown);
        // Forgets the probes of the standby step, so that what is recorded from here on belongs to
        // later steps.
        calls().probes.clear();
    }
};

struct KindCase {
    int32_t kind;
    const char* request;
};
// Each forced kind asks with 4 more than its plain one: 3 becomes 7 and 9 becomes 13. A mix-up of
// kinds therefore shows in the recorded text.
const KindCase kKinds[] = {
    {KindRestart, "ExitWindows(3,0)"},
    {KindPowerOff, "ExitWindows(9,0)"},
    {KindForceRestart, "ExitWindows(7,0)"},
    {KindForcePowerOff, "ExitWindows(13,0)"},
};

}  // namespace

TEST_F(LastLookTest, EveryNoticeIsWatchedToItsEndWhereTheServiceAsksWithTheKindsOwnForce) {
    for (int notice : {1, 2, 7, 60}) {
        for (const KindCase& k : kKinds) {
            SCOPED_TRACE(std::to_string(notice) + " min, kind " + std::to_string(k.kind));
            Reset();
            SetUp();
            module.settings.NoticeMinutes = notice;
            module.settings.ShutdownKind = k.kind;
            ReachShutdownStep();
            module.SchedulerTick();
            ASSERT_EQ(module.Mode, ModeNotice);
            EXPECT_EQ(CountPrefix("ExitWindows"), 0);
            // The tick before was the announcement, so a notice of 7 leaves 6 quiet ticks here and
            // a notice of 1 leaves none; the request belongs to the tick after them.
            for (int minute = 1; minute < notice; ++minute) module.SchedulerTick();
            EXPECT_EQ(CountPrefix("ExitWindows"), 0);
            calls().probes.clear();
            module.SchedulerTick();  // the notice's last step
            // The record was emptied just before this tick, so it holds the probes of the last
            // look alone.
            EXPECT_EQ(calls().probes, "PH");
            // Being the last call also means that nothing, such as a cancellation, follows a
            // request that succeeded.
            EXPECT_EQ(fake.power.calls.back(), k.request);
            EXPECT_EQ(Count(k.request), 1);
            EXPECT_EQ(Count("CancelShutdown"), 0);
            EXPECT_EQ(module.Mode, ModeHold);
        }
    }
}

TEST_F(LastLookTest, UseSeenAtTheLastLookKeepsTheMachineOnAtOnceAndAtTheNoticesEnd) {
    struct Case {
        const char* what;
        int32_t trigger;
        bool process, host;
    };
    // The last two rows pair a trigger with a kind of use to show that the last look heeds both
    // probes whatever the trigger is.
    const Case cases[] = {
        {"a listed program or a lock", TriggerClientExtend, true, false},
        {"a client", TriggerClientExtend, false, true},
        {"a client under the dependent trigger", TriggerClientDepend, false, true},
        {"a program under the time trigger", TriggerTime, true, false},
    };
    for (int notice : {0, 1, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", notice " + std::to_string(notice));
            Reset();
            SetUp();
            module.settings.ShutdownTrigger = c.trigger;
            module.settings.NoticeMinutes = notice;
            module.settings.ShutdownKind = KindForcePowerOff;
            ReachShutdownStep();
            if (notice == 0) {
                // Without a notice the shutdown step and its last look share one tick, so the
                // answers must be in place before it.
                calls().processAnswers = {c.process};
                calls().hostAnswers = {c.host};
                module.SchedulerTick();  // the shutdown step and its last look
            } else {
                module.SchedulerTick();  // the announcement
                for (int minute = 1; minute < notice; ++minute) module.SchedulerTick();
                // Set only after the quiet minutes, so that the use first appears at the notice's
                // end and not during it.
                calls().processAnswers = {c.process};
                calls().hostAnswers = {c.host};
                module.SchedulerTick();  // the notice's last step
                // There is an announcement to withdraw only when a notice was given, so the case
                // without one does not expect this call.
                EXPECT_EQ(Count("CancelShutdown"), 1);
            }
            EXPECT_EQ(CountPrefix("ExitWindows"), 0);
            EXPECT_EQ(module.Mode, ModeExtend);
            // The count of minutes without use starts again from zero, as after any other use seen
            // in the extended mode.
            EXPECT_EQ(module.idleMinutes, 0u);
            EXPECT_EQ(LinesWith("in use at the last look: the machine stays on").size(), 1u);
        }
    }
}

TEST_F(LastLookTest, AShutdownOfSomeoneElsesIsNeitherAnnouncedOverNorCancelledNorTaken) {
    for (int notice : {0, 5}) {
        SCOPED_TRACE(notice);
        Reset();
        SetUp();
        // The whole list of calls is compared below, so it has to start empty.
        fake.power.calls.clear();
        module.settings.NoticeMinutes = notice;
        fake.power.pending = PendingShutdown::Foreign;  // an administrator's `shutdown -r +10`
        ReachShutdownStep();
        module.SchedulerTick();
        EXPECT_EQ(module.Mode, ModeHold);
        // Asking for the privilege is the only call allowed: neither an announcement nor a request
        // may follow once the other shutdown is seen.
        EXPECT_EQ(fake.power.calls, std::vector<std::string>{"EnableShutdownPrivilege"});
        EXPECT_EQ(LinesWith("a shutdown of someone else's is pending: left alone").size(), 1u);
        // Both ways of cancelling, at start-up and at the service's stop, are tried while the
        // other shutdown is pending, and neither may touch it.
        module.CancelLeftoverShutdown();
        module.CancelNoticeAtStop();
        EXPECT_EQ(Count("CancelShutdown"), 0);
    }

    // Replaced during the notice: the notice ends, and the other one stays.
    Reset();
    SetUp();
    module.settings.NoticeMinutes = 5;
    ReachShutdownStep();
    module.SchedulerTick();
    ASSERT_EQ(module.Mode, ModeNotice);
    // Changed only after the service has announced its own notice, so the next tick finds another
    // shutdown in its place.
    fake.power.pending = PendingShutdown::Foreign;
    module.SchedulerTick();
    EXPECT_EQ(module.Mode, ModeHold);
    EXPECT_EQ(LinesWith("Notice --- replaced by a shutdown of someone else's: left alone").size(),
              1u);
    module.CancelNoticeAtStop();
    EXPECT_EQ(Count("CancelShutdown"), 0);
    EXPECT_EQ(CountPrefix("ExitWindows"), 0);
}

TEST_F(LastLookTest, AtStartUpOnlyALeftoverOfItsOwnIsCancelled) {
    const PendingShutdown states[] = {PendingShutdown::None, PendingShutdown::Own,
                                      PendingShutdown::Foreign};
    for (PendingShutdown state : states) {
        SCOPED_TRACE(static_cast<int>(state));
        Reset();
        // SetUp is not run again here, so the calls and event log entries are emptied by hand to
        // count for one state at a time.
        fake.power.calls.clear();
        fake.eventLog.entries.clear();
        fake.power.pending = state;
        module.CancelLeftoverShutdown();
        // The cancellation, the log line and the event log entry go together: one of each for the
        // service's own leftover, none for the other two states.
        const bool own = state == PendingShutdown::Own;
        EXPECT_EQ(Count("CancelShutdown"), own ? 1 : 0);
        EXPECT_EQ(LinesWith("Notice --- cancelled: left by an earlier run of the service").size(),
                  own ? 1u : 0u);
        EXPECT_EQ(fake.eventLog.entries.size(), own ? 1u : 0u);
    }
}

TEST_F(LastLookTest, ARefusedRequestAtTheNoticesEndWithdrawsTheAnnouncement) {
    module.settings.NoticeMinutes = 1;
    fake.power.failWith = 1;  // a block lock taken after the look: systemctl refuses
    ReachShutdownStep();
    module.SchedulerTick();
    module.SchedulerTick();
    // The request is recorded although it fails. It is made once and not repeated, the
    // announcement is withdrawn, and the module still goes on to the hold.
    EXPECT_EQ(Count("ExitWindows(9,0)"), 1);
    EXPECT_EQ(Count("CancelShutdown"), 1);
    EXPECT_EQ(LinesWith("Notice --- cancelled: the request failed").size(), 1u);
    EXPECT_EQ(module.Mode, ModeHold);
}

namespace {

// The system's own rules for a zone: the local time given, then `minutes` of real time later.
void LocalTimeInZone(const LocalTime& now, uint32_t minutes, LocalTime& at) {
    std::tm t = {};
    // std::tm counts years from 1900 and months from 0; the reverse conversion below adds both
    // back.
    t.tm_year = now.year - 1900;
    t.tm_mon = now.month - 1;
    t.tm_mday = now.day;
    t.tm_hour = now.hour;
    t.tm_min = now.minute;
    // Lets mktime find out whether summer time applies at this local time; a fixed 0 would read
    // summer times as standard time.
    t.tm_isdst = -1;
    // The minutes are added to the absolute time, not to the clock's digits. In Berlin on 28 March
    // 2027, 01:59 plus 1 minute becomes 03:00.
    const std::time_t later = std::mktime(&t) + static_cast<std::time_t>(minutes) * 60;
    std::tm local = {};
    localtime_r(&later, &local);
    at.year = static_cast<uint16_t>(local.tm_year + 1900);
    at.month = static_cast<uint16_t>(local.tm_mon + 1);
    at.day = static_cast<uint16_t>(local.tm_mday);
    at.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
    at.hour = static_cast<uint16_t>(local.tm_hour);
    at.minute = static_cast<uint16_t>(local.tm_min);
}

// Sets TZ for the life of the object.
class ZoneOverride {
public:
    explicit ZoneOverride(const char* zone) {
        const char* old = std::getenv("TZ");
        hadZone_ = old != nullptr;
        // Copied before setenv runs, because the pointer from getenv may no longer hold the old
        // value afterwards.
        if (hadZone_) old_ = old;
        setenv("TZ", zone, 1);
        // localtime_r need not look at TZ by itself, so the C library is told to read it again
        // after each change.
        tzset();
    }
    // Puts the former zone back, or removes TZ if there was none, so later tests in the same
    // process keep their local time.
    ~ZoneOverride() {
        if (hadZone_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadZone_ = false;
    std::string old_;
};

}  // namespace

TEST_F(LastLookTest, TheNoticesTimeIsTheZonesLocalTimeThatManyMinutesLater) {
    struct Night {
        const char* zone;
        int year, month, day;
    };
    // Spring forward and fall back, in two zones with different rules.
    const Night nights[] = {
        {"Europe/Berlin", 2027, 3, 28},
        {"Europe/Berlin", 2027, 10, 31},
        {"America/New_York", 2027, 3, 14},
        {"America/New_York", 2027, 11, 7},
    };
    fake.clock.zone = LocalTimeInZone;
    int crossings = 0;
    for (const Night& night : nights) {
        ZoneOverride zone(night.zone);
        // Starts run from 00:00 to 03:58 in steps of 7 minutes, and the notices are 1, 12, 23, 34,
        // 45 and 56 minutes, so many pairs lie on each side of the change.
        for (int start = 0; start < 4 * 60; start += 7) {
            for (int notice = 1; notice <= 60; notice += 11) {
                fake.clock.Set(night.year, night.month, night.day, start / 60, start % 60);
                module.settings.NoticeMinutes = notice;
                LocalTime expected;
                LocalTimeInZone(fake.clock.now_, static_cast<uint32_t>(notice), expected);
                char text[kNoticeSize];
                module.ComposeNotice(KindPowerOff, text, sizeof text);
                char want[16];
                std::snprintf(want, sizeof want, "%02d:%02d", expected.hour, expected.minute);
                // The notice's text has to begin with the time as HH:MM; just these five
                // characters are compared.
                EXPECT_EQ(std::string(text, 5), want)
                    << night.zone << " " << start << " +" << notice;
                // Adds up the clock's digits without regard to the zone. For 01:59 plus 1 on
                // Berlin's spring night this gives 120, while 03:00 is 180, so the pair is
                // counted.
                const int naive = (start + notice) % 1440;
                crossings += naive != expected.hour * 60 + expected.minute ? 1 : 0;
            }
        }
    }
    EXPECT_GT(crossings, 0);  // the table does cross the changes
}

TEST_F(LastLookTest, ARequestThatTheStopEndedIsNoErrorAndLeavesTheAnnouncementAlone) {
    for (int notice : {0, 1}) {
        SCOPED_TRACE(notice);
        Reset();
        SetUp();
        module.settings.NoticeMinutes = notice;
        fake.power.failWith = kErrorRequestCancelled;  // the power off stops the service
        ReachShutdownStep();
        module.SchedulerTick();
        if (notice > 0) module.SchedulerTick();
        EXPECT_EQ(Count("ExitWindows(9,0)"), 1);
        // Unlike a refused request, one ended by the stop must not withdraw the announcement,
        // because the power off is already under way.
        EXPECT_EQ(Count("CancelShutdown"), 0);
        EXPECT_EQ(LinesWith("Error ---").size(), 0u);
        EXPECT_EQ(LinesWith("ended by the service's stop").size(), 1u);
    }
}
