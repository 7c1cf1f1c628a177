// The rehearsal's time: the clock's local time is made of steps alone, and the rehearsal's queue
// tells the clock which step the loop is handed, divides the timer period by the speed and asks
// for the stop after the last step.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "programs/rehearse/rehearsal_clock.h"
#include "programs/rehearse/stand_ins.h"
#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

using namespace std::chrono;

const sys_seconds kStart = sys_days{2026y / 12 / 22} + hours(22) + minutes(58);

std::string Stamp(RehearsalClock& clock) {
    LocalTime t;
    clock.GetLocalTime(t);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", t.hour, t.minute, t.second,
                  t.milliseconds);
    return text;
}

TEST(RehearsalClock, LocalTimeMovesOnlyWithinStepsByTheRealTimeTheyTake) {
    FakeClock native;
    RehearsalClock clock(native, kStart);
    struct Action {
        const char* what;
        void (*act)(RehearsalClock&, FakeClock&);
        const char* expected;
    };
    const Action actions[] = {
        {"start-up takes no time", [](RehearsalClock&, FakeClock& n) { n.Sleep(4000); },
         "22:58:00.000"},
        {"the first step a minute on", [](RehearsalClock& c, FakeClock&) { c.BeginMinuteStep(1); },
         "22:59:00.000"},
        {"the step's real time", [](RehearsalClock&, FakeClock& n) { n.Sleep(1100); },
         "22:59:01.100"},
        {"its end stands still",
         [](RehearsalClock& c, FakeClock& n) {
             c.EndStep();
             n.Sleep(900);
         },
         "22:59:01.100"},
        {"a step that follows at once",
         [](RehearsalClock& c, FakeClock& n) {
             c.BeginFollowingStep();
             n.Sleep(5);
         },
         "22:59:01.105"},
        {"the wait between steps",
         [](RehearsalClock& c, FakeClock& n) {
             c.EndStep();
             n.Sleep(60000);
         },
         "22:59:01.105"},
        {"the next minute's step", [](RehearsalClock& c, FakeClock&) { c.BeginMinuteStep(2); },
         "23:00:00.000"},
        {"across midnight", [](RehearsalClock& c, FakeClock&) { c.BeginMinuteStep(62); },
         "00:00:00.000"},
    };
    for (const Action& a : actions) {
        a.act(clock, native);
        EXPECT_EQ(Stamp(clock), a.expected) << a.what;
    }
    LocalTime t;
    clock.GetLocalTime(t);
    EXPECT_EQ(t.day, 23);
    EXPECT_EQ(t.dayOfWeek, 3);  // a Wednesday
    // The probes' time is the native clock's.
    EXPECT_EQ(clock.MonotonicMs(), native.MonotonicMs());
    EXPECT_EQ(clock.GetTickCount(), native.GetTickCount());
    clock.Sleep(250);
    EXPECT_EQ(native.sleeps.back(), 250u);
}

struct QueueRig {
    QueueRig(uint32_t speed, uint32_t steps) : messages(fake.messages, clock, speed, steps) {
        module.tickTimerId = fake.messages.timerId;
        module.loopThreadId = 31;
        messages.Attach(module);
    }
    // Takes one message; the text is the local time at which the loop would run it.
    std::string Take(ThreadMessage& message) {
        messages.GetMessage(message);
        return Stamp(clock);
    }

    FakePlatform fake;
    RehearsalClock clock{fake.clock, kStart};
    ServiceModule module{fake.os};
    RehearsalMessages messages;
};

TEST(RehearsalMessages, TellTheClockEachStepAndStopAfterTheLast) {
    QueueRig rig(600, 3);
    ThreadMessage message;
    rig.fake.messages.EnqueueTick();
    EXPECT_EQ(rig.Take(message), "22:59:00.000");
    rig.fake.clock.Sleep(1100);  // a silent host
    // The shutdown decision's tick to its own thread goes on where the step ended.
    EXPECT_TRUE(rig.messages.PostThreadMessage(31, kWmTimer, rig.fake.messages.timerId, 0));
    EXPECT_EQ(rig.Take(message), "22:59:01.100");
    rig.fake.clock.Sleep(500);  // that step's own time
    // A tick of a timer no longer running is no step: the time stands where the last one ended.
    rig.fake.messages.Enqueue(kWmTimer, rig.fake.messages.timerId + 1);
    EXPECT_EQ(rig.Take(message), "22:59:01.600");
    rig.fake.clock.Sleep(900);
    EXPECT_EQ(Stamp(rig.clock), "22:59:01.600");
    EXPECT_EQ(rig.fake.messages.posts.size(), 1u);  // no stop yet
    rig.fake.messages.EnqueueTick();
    EXPECT_EQ(rig.Take(message), "23:00:00.000");
    // That was the third step: the stop request follows it, to the loop thread.
    ASSERT_EQ(rig.fake.messages.posts.size(), 2u);
    EXPECT_EQ(rig.fake.messages.posts[1].threadId, 31u);
    EXPECT_EQ(rig.fake.messages.posts[1].message.message, kWmQuit);
    EXPECT_EQ(rig.module.tickTimerId.load(), rig.fake.messages.timerId);  // the last step runs
}

TEST(RehearsalMessages, DivideTheTimerPeriodBySpeed) {
    struct Case {
        uint32_t speed;
        uint32_t periodMs;
        uint32_t realMs;
    };
    const Case cases[] = {{1, 60000, 60000}, {60, 60000, 1000}, {600, 60000, 100},
                          {6000, 60000, 10}, {7, 60000, 8571},  {6000, 1, 1}};
    for (const Case& c : cases) {
        QueueRig rig(c.speed, 1);
        EXPECT_EQ(rig.messages.SetTimer(5, c.periodMs), rig.fake.messages.timerId);
        ASSERT_EQ(rig.fake.messages.timersSet.size(), 1u);
        EXPECT_EQ(rig.fake.messages.timersSet[0].periodMs, c.realMs) << c.speed;
    }
}

}  // namespace
