// The living status: the next window with its date while waiting, the minutes without use
// against WaitTime while extended, the request and the hold; sent only when it changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

// Checks the search for the next minute in which the scheduler would act, and the status text
// built from the module's state. NextActingStep is called directly with settings and a fake clock,
// so each date can be worked out by hand. The fixture's tests go through the module instead: Mode
// chooses the sentence, the settings and minute counters fill it in, and publishing compares it
// with what was sent before.
TEST(NextActingStep, IsTheFirstStepOfAMatchingDayWhoseWindowIsStillToCome) {
    struct Case {
        const char* what;
        int year, month, day, hour, minute;  // now
        // The day is 0 for every day, 1 to 31 for a date, and -1 to -7 for Sunday to Saturday.
        // Times are the hour times 100 plus the minute, so 30 is 00:30.
        int32_t shutdownDay, shutdownTime;
        int atYear, atMonth, atDay, atDayOfWeek, atTime;
    };
    // The current minute never counts: with the window open at 22:00 the answer is 22:01. A month
    // without the wanted date is passed over, so the 31st asked for in February is found on 31
    // March.
    const Case cases[] = {
        {"every day, later today", 2026, 12, 22, 12, 0, 0, 2200, 2026, 12, 22, 2, 2200},
        {"every day, open now: the next step", 2026, 12, 22, 22, 0, 0, 2200, 2026, 12, 22, 2, 2201},
        {"every day, passed today", 2026, 12, 22, 22, 5, 0, 2200, 2026, 12, 23, 3, 2200},
        {"every day, over the year's end", 2026, 12, 31, 23, 0, 0, 30, 2027, 1, 1, 5, 30},
        {"the 31st, from a short month", 2027, 2, 10, 8, 0, 31, 300, 2027, 3, 31, 3, 300},
        {"the 29th of a leap February", 2028, 2, 28, 8, 0, 29, 300, 2028, 2, 29, 2, 300},
        {"the 29th, no leap year", 2027, 2, 28, 8, 0, 29, 300, 2027, 3, 29, 1, 300},
        {"Sunday, from a Tuesday", 2026, 12, 22, 12, 0, -1, 100, 2026, 12, 27, 0, 100},
        {"Tuesday, passed today", 2026, 12, 22, 12, 5, -3, 1200, 2026, 12, 29, 2, 1200},
        // ShutdownDay tests the date of each minute: a window past midnight first opens on
        // the date that matches, at its minutes after midnight.
        {"Saturday, past midnight", 2026, 12, 22, 12, 0, -7, 2359, 2026, 12, 26, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeClock clock;
        clock.Set(c.year, c.month, c.day, c.hour, c.minute);
        Settings s;
        s.ShutdownDay = c.shutdownDay;
        s.ShutdownTime = c.shutdownTime;
        // The end follows from the start and the range, so it is derived anew for each row. For
        // 2359 it lies past midnight, which is why Saturday's first step is at 00:00.
        s.ShutdownEndTime = DeriveShutdownEndTime(c.shutdownTime, s.ShudownRange);
        LocalTime at;
        // 1000 against 400 is past the start-up wait; the last case of this test passes 0 to be
        // within it.
        ASSERT_TRUE(NextActingStep(s, WindowSteps{}, clock, 1000, 400, at));
        EXPECT_EQ(at.year, c.atYear);
        EXPECT_EQ(at.month, c.atMonth);
        EXPECT_EQ(at.day, c.atDay);
        EXPECT_EQ(at.dayOfWeek, c.atDayOfWeek);
        EXPECT_EQ(at.hour * 100 + at.minute, c.atTime);
    }
    FakeClock clock;
    LocalTime at;
    Settings s;
    // One beyond each end of the valid days: no date can match, so the search has to give up and
    // return false.
    for (int32_t day : {32, -8}) {
        s.ShutdownDay = day;
        EXPECT_FALSE(NextActingStep(s, WindowSteps{}, clock, 1000, 400, at)) << day;
    }
    // Within its start-up wait the scheduler does not act, though the window is open.
    clock.Set(2026, 12, 22, 0, 0);
    // The window runs from 00:00 to 00:03 and the clock stands at its start. The wait outlasts it,
    // so the answer moves on to the 23rd.
    s.ShutdownDay = 0;
    s.ShutdownTime = 0;
    s.ShudownRange = 3;
    s.ShutdownEndTime = 3;
    ASSERT_TRUE(NextActingStep(s, WindowSteps{}, clock, 0, 400, at));
    EXPECT_EQ(at.day, 23);
    EXPECT_EQ(at.hour * 100 + at.minute, 0);
}

class LivingStatus : public ::testing::Test {
protected:
    void SetUp() override {
        fake.clock.Set(2026, 12, 22, 12, 0);  // a Tuesday, at noon
        module.LoadScheduleTexts(1);
        module.settings.ShutdownDay = 0;
        module.settings.ShutdownTime = 2200;
        module.settings.ShutdownEndTime = 2203;
        module.settings.ShutdownKind = KindPowerOff;
        // This and the range of 3 below appear in the expected texts as the limits behind the
        // counted minutes.
        module.settings.WaitTime = 20;
        module.settings.ShudownRange = 3;
    }
    std::string Composed() {
        char text[kLivingStatusSize];
        module.ComposeLivingStatus(text, sizeof text);
        return text;
    }

    FakePlatform fake;
    ServiceModule module{fake.os};
};

TEST_F(LivingStatus, SaysTheModeAndWhatComesNext) {
    struct Case {
        int32_t mode;
        int32_t shutdownDay;
        int32_t kind;
        uint32_t idle, hold;
        const char* text;
    };
    // Day 99 matches no date, so the text says that nothing is planned. Kind 0 reads the same as a
    // power off. Day -6 is Friday, which from Tuesday the 22nd is the 25th.
    const Case cases[] = {
        {ModeStandby, 0, KindPowerOff, 0, 0,
         "待機中：次のシャットダウン（電源OFF）は 2026/12/22（火曜） 22:00"},
        {ModeStandby, -6, KindForceRestart, 0, 0,
         "待機中：次のシャットダウン（強制＆再起動）は 2026/12/25（金曜） 22:00"},
        {ModeStandby, 99, KindPowerOff, 0, 0, "待機中：シャットダウンの予定なし"},
        {ModeExtend, 0, KindPowerOff, 7, 0, "延長中：未使用 7 分／待ち時間 20 分"},
        {ModeShutdown, 0, KindRestart, 0, 0, "シャットダウン（再起動）を要求します"},
        {ModeShutdown, 0, 0, 0, 0, "シャットダウン（電源OFF）を要求します"},
        {ModeHold, 0, KindPowerOff, 0, 2, "シャットダウン要求後の保留中：2／3 分"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // All rows share one module, so each sets every value that varies; one left out would keep
        // the value of the row before.
        module.Mode = c.mode;
        module.settings.ShutdownDay = c.shutdownDay;
        module.settings.ShutdownKind = c.kind;
        module.idleMinutes = c.idle;
        module.holdMinutes = c.hold;
        EXPECT_EQ(Composed(), c.text);
    }
}

TEST_F(LivingStatus, IsSentOnlyWhenItChanges) {
    module.Mode = ModeExtend;
    module.idleMinutes = 1;
    module.PublishLivingStatus();
    module.PublishLivingStatus();
    module.idleMinutes = 2;
    module.PublishLivingStatus();
    module.PublishLivingStatus();
    // Four calls leave two entries: the repeated call after each change finds the same text and
    // sends nothing.
    EXPECT_EQ(fake.dispatcher.statuses,
              (std::vector<std::string>{"延長中：未使用 1 分／待ち時間 20 分",
                                        "延長中：未使用 2 分／待ち時間 20 分"}));
}

}  // namespace
