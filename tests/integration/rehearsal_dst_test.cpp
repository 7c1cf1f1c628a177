// Daylight-saving nights in two time zones, on the rehearsal's clock over the system's own: the
// scheduler decides at the steps whose local time the zone's rules give, a window at a time the
// night skips does not open, one the night shows twice opens once, the check lists the windows
// so, and a time zone changed while running is taken at the next reading. The zones come from
// the system's tzdata.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <string>

#include "platform/linux/clock.h"
#include "programs/rehearse/rehearsal_clock.h"
#include "scheduler/local_time_after.h"
#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/fixed_step_calls.h"

namespace {

// Sets TZ for the test's span, and puts back what was there.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        const char* old = getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        Set(zone);
    }
    ~ZoneScope() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void Set(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

bool HasZone(const char* zone) {
    return access((std::string("/usr/share/zoneinfo/") + zone).c_str(), R_OK) == 0;
}


std::string Stamp(Clock& clock) {
    LocalTime t;
    clock.GetLocalTime(t);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", t.hour, t.minute);
    return text;
}

// The fakes' platform with the rehearsal's clock in place of the fake one.
struct RehearsalRig {
    RehearsalRig(int year, int month, int day, int hour, int minute)
        : clock(native, InstantOfLocalTime(year, month, day, hour, minute)) {}
    LinuxClock native;
    RehearsalClock clock;
    FakePlatform f;
    Platform os{clock,        f.runtime,  f.profile, f.files,   f.registry,  f.services,
                f.dispatcher, f.eventLog, f.console, f.power,   f.processes, f.icmp,
                f.messages,   f.strings,  f.text,    f.dialogs, f.com, f.loadCounters,       f.os.instance};
};

struct Night {
    const char* zone;
    int year, month, day, hour, minute;  // the rehearsal's start, local time
    int32_t shutdownTime, range;
    int steps;
    const char* decisions;  // the local times of the shutdown decisions, one after the other
};

const Night kNights[] = {
    // Europe/Berlin: 2027-03-28 02:00 becomes 03:00; 2027-10-31 03:00 becomes 02:00 again.
    {"Europe/Berlin", 2027, 3, 28, 1, 50, 230, 3, 80, ""},
    {"Europe/Berlin", 2027, 3, 28, 1, 50, 230, 60, 80, "03:00 "},  // the part that exists
    {"Europe/Berlin", 2027, 3, 28, 1, 50, 159, 3, 80, "01:59 "},
    {"Europe/Berlin", 2027, 3, 28, 1, 50, 300, 3, 80, "03:00 "},
    {"Europe/Berlin", 2027, 10, 31, 1, 50, 230, 3, 150, "02:30 "},
    {"Europe/Berlin", 2027, 10, 31, 1, 50, 230, 60, 150, "02:30 "},
    {"Europe/Berlin", 2027, 10, 31, 1, 50, 259, 3, 150, "02:59 "},
    {"Europe/Berlin", 2027, 10, 31, 0, 50, 100, 180, 300, "01:00 "},  // longer than its hold
    {"Europe/Berlin", 2027, 6, 10, 1, 50, 230, 3, 80, "02:30 "},      // a night without a change
    // America/New_York: 2027-03-14 02:00 becomes 03:00; 2027-11-07 02:00 becomes 01:00 again.
    {"America/New_York", 2027, 3, 14, 1, 50, 230, 3, 80, ""},
    {"America/New_York", 2027, 3, 14, 1, 50, 200, 30, 80, ""},
    {"America/New_York", 2027, 11, 7, 0, 50, 130, 3, 150, "01:30 "},
    {"America/New_York", 2027, 11, 7, 0, 50, 130, 45, 150, "01:30 "},
    {"America/New_York", 2027, 11, 7, 0, 50, 159, 2, 150, "01:59 "},
    // Every night at 02:30 over the two changes: once a night, none on the spring night.
    {"America/New_York", 2027, 3, 12, 12, 0, 230, 3, 4 * 1440, "02:30 02:30 02:30 "},
};

TEST(RehearsalDst, TheSchedulerDecidesOnTheNightsAsTheZoneHasThem) {
    FixedStepCalls nothingInUse(false, false);
    for (const Night& n : kNights) {
        SCOPED_TRACE(std::string(n.zone) + " " + std::to_string(n.month) + "-" +
                     std::to_string(n.day) + " ShutdownTime=" + std::to_string(n.shutdownTime) +
                     " ShudownRange=" + std::to_string(n.range));
        if (!HasZone(n.zone)) GTEST_SKIP() << "no tzdata for " << n.zone;
        ZoneScope zone(n.zone);
        RehearsalRig rig(n.year, n.month, n.day, n.hour, n.minute);
        ServiceModule module(rig.os, nothingInUse);
        module.settings.ShutdownTime = n.shutdownTime;
        module.settings.ShudownRange = n.range;
        module.settings.ShutdownEndTime = DeriveShutdownEndTime(n.shutdownTime, n.range);
        module.lapMinutes = 1000000;  // long past the start-up guard
        std::string decisions;
        for (int step = 1; step <= n.steps; ++step) {
            rig.clock.BeginMinuteStep(static_cast<uint64_t>(step));
            module.SchedulerTick();
            if (module.Mode == ModeShutdown) {
                decisions += Stamp(rig.clock) + " ";
                rig.clock.BeginFollowingStep();  // the shutdown step follows at once
                module.SchedulerTick();
            }
            rig.clock.EndStep();
        }
        EXPECT_EQ(decisions, n.decisions);
    }
}

struct Listing {
    const char* zone;
    int year, month, day, hour, minute;  // when the check runs
    int32_t shutdownTime, range;
    const char* windows;  // the first two lines of the list
};

const Listing kListings[] = {
    {"Europe/Berlin", 2027, 3, 27, 12, 0, 230, 3,
     "  2027-03-29 Mon 02:30-02:33\n  2027-03-30 Tue 02:30-02:33\n"},
    {"Europe/Berlin", 2027, 3, 27, 12, 0, 230, 60,
     "  2027-03-28 Sun 03:00-03:30\n  2027-03-29 Mon 02:30-03:30\n"},
    {"America/New_York", 2027, 11, 6, 12, 0, 130, 3,
     "  2027-11-07 Sun 01:30-01:33\n  2027-11-08 Mon 01:30-01:33\n"},
};

TEST(RehearsalDst, TheCheckListsTheWindowsAsTheZoneHasThem) {
    for (const Listing& l : kListings) {
        SCOPED_TRACE(std::string(l.zone) + " ShutdownTime=" + std::to_string(l.shutdownTime));
        if (!HasZone(l.zone)) GTEST_SKIP() << "no tzdata for " << l.zone;
        ZoneScope zone(l.zone);
        RehearsalRig rig(l.year, l.month, l.day, l.hour, l.minute);
        rig.f.profile.Set("ShutdownTime", std::to_string(l.shutdownTime));
        rig.f.profile.Set("ShudownRange", std::to_string(l.range));
        ServiceModule module(rig.os);
        module.RunCheckCommand();
        const std::string& out = rig.f.console.out;
        EXPECT_NE(out.find(std::string("Next shutdown windows (local time):\n") + l.windows),
                  std::string::npos)
            << out;
    }
}

TEST(RehearsalDst, AZoneChangedWhileRunningIsTakenAtTheNextReading) {
    if (!HasZone("Europe/Berlin") || !HasZone("America/New_York")) GTEST_SKIP() << "no tzdata";
    ZoneScope zone("Europe/Berlin");
    RehearsalRig rig(2027, 6, 10, 22, 0);
    rig.clock.BeginMinuteStep(1);
    EXPECT_EQ(Stamp(rig.clock), "22:01");
    // Only the variable changes, as a new zone would reach a running service; no tzset here.
    setenv("TZ", "America/New_York", 1);
    EXPECT_EQ(Stamp(rig.clock), "16:01");
    LocalTime at;
    rig.native.LocalTimeOf(rig.native.InstantNow(), at);
    LocalTime same;
    rig.native.GetLocalTime(same);
    EXPECT_EQ(at.hour, same.hour);
    setenv("TZ", "Europe/Berlin", 1);
    rig.clock.LocalTimeOf(rig.clock.InstantNow(), at);
    EXPECT_EQ(at.hour, 22);
}

TEST(RehearsalDst, LocalTimesAheadCountRealMinutesThroughTheZone) {
    if (!HasZone("Europe/Berlin")) GTEST_SKIP() << "no tzdata";
    ZoneScope zone("Europe/Berlin");
    struct Case {
        int month, day, hour, minute;  // now, 2027
        int64_t after;
        const char* at;
    };
    const Case cases[] = {
        {3, 28, 1, 50, 10, "03-28 03:00"},  // the skipped hour does not count
        {3, 28, 1, 50, 70, "03-28 04:00"},
        {10, 31, 1, 50, 70, "10-31 02:00"},  // the hour shown twice counts twice
        {10, 31, 1, 50, 130, "10-31 03:00"},
        {6, 10, 23, 50, 20, "06-11 00:10"},
    };
    for (const Case& c : cases) {
        RehearsalRig rig(2027, c.month, c.day, c.hour, c.minute);
        LocalTime at;
        LocalTimeAfter(rig.clock, c.after, at);
        char text[32];
        std::snprintf(text, sizeof text, "%02d-%02d %02d:%02d", at.month, at.day, at.hour,
                      at.minute);
        EXPECT_STREQ(text, c.at) << c.month << "-" << c.day << " +" << c.after;
    }
    // 02:30 does not come on the spring night: the next one is a day later.
    RehearsalRig spring(2027, 3, 27, 23, 0);
    LocalTime at;
    int64_t ahead = 0;
    ASSERT_TRUE(NextLocalTimeOfDay(spring.clock, 230, 0, 3, at, ahead));
    EXPECT_EQ(at.day, 29);
    EXPECT_EQ(ahead, 60 + 1440 + 150 - 60);  // to midnight, the short day, then 02:30
    // 02:30 comes twice on the autumn night: the first.
    RehearsalRig autumn(2027, 10, 31, 1, 0);
    ASSERT_TRUE(NextLocalTimeOfDay(autumn.clock, 230, 0, 3, at, ahead));
    EXPECT_EQ(ahead, 90);
    EXPECT_FALSE(NextLocalTimeOfDay(autumn.clock, 2460, 0, 3, at, ahead));
}

}  // namespace
