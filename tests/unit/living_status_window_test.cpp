// The living status while the window is open and the scheduler waits in standby: the window and
// its end, the start-up wait while it lasts, and the step at which the scheduler will act,
// which may be minutes away inside this window.
#include <gtest/gtest.h>

#include <string>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

// Sets the clock, shutdown window and elapsed minutes on a module built over fakes, then compares
// the whole composed status with the expected text. The first test walks a table in which the
// start-up wait ends inside the window, outlasts it or is already over. The second covers a window
// whose start and end are equal.
TEST(LivingStatusInTheWindow, NamesTheWindowItsEndTheStartUpWaitAndTheNextShutdown) {
    struct Case {
        const char* what;
        int hour, minute;  // now, on Tuesday 2026-12-22
        // Day 0 gives a window every day; -3 gives Tuesdays only, so the last case moves on a
        // week, to 12/29.
        int32_t shutdownDay, range;
        // The wait lasts as many minutes as the range: at 22:00 with 1 of 3 elapsed, two remain,
        // giving 22:02. From 22:01 it would end at 22:03, when the window has closed, so the next
        // day is named.
        uint32_t lapMinutes;
        const char* status;
    };
    const Case cases[] = {
        {"started just before the window: it acts inside it", 22, 0, 0, 3, 1,
         "待機中：シャットダウンの時間帯 22:00～22:03 の中、開始後の待ち 1／3 分："
         "次のシャットダウン（電源OFF）は 2026/12/22（火曜） 22:02"},
        {"started inside the window: the wait outlasts it", 22, 1, 0, 3, 1,
         "待機中：シャットダウンの時間帯 22:00～22:03 の中、開始後の待ち 1／3 分："
         "次のシャットダウン（電源OFF）は 2026/12/23（水曜） 22:00"},
        {"a longer window: the wait ends inside it", 22, 1, 0, 30, 2,
         "待機中：シャットダウンの時間帯 22:00～22:30 の中、開始後の待ち 2／30 分："
         "次のシャットダウン（電源OFF）は 2026/12/22（火曜） 22:29"},
        {"past the wait, back in standby inside the window", 22, 1, 0, 3, 500,
         "待機中：シャットダウンの時間帯 22:00～22:03 の中："
         "次のシャットダウン（電源OFF）は 2026/12/22（火曜） 22:02"},
        {"over midnight", 0, 1, 0, 10, 1,
         "待機中：シャットダウンの時間帯 23:55～00:05 の中、開始後の待ち 1／10 分："
         "次のシャットダウン（電源OFF）は 2026/12/22（火曜） 23:55"},
        {"all of Tuesday", 12, 0, -3, 1440, 5,
         "待機中：シャットダウンの時間帯 終日（12月23日 00:00 まで） の中、開始後の待ち "
         "5／1440 分：次のシャットダウン（電源OFF）は 2026/12/29（火曜） 00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform fake;
        ServiceModule module(fake.os);
        module.LoadScheduleTexts(1);
        fake.clock.Set(2026, 12, 22, c.hour, c.minute);
        module.settings.ShutdownDay = c.shutdownDay;
        // Times are hours and minutes as one decimal number: 2355 plus a range of 10 minutes ends
        // at 00:05, across midnight.
        module.settings.ShutdownTime = c.hour == 0 ? 2355 : (c.range == 1440 ? 0 : 2200);
        module.settings.ShudownRange = c.range;
        module.settings.ShutdownEndTime =
            DeriveShutdownEndTime(module.settings.ShutdownTime, c.range);
        module.settings.ShutdownKind = KindPowerOff;
        module.Mode = ModeStandby;
        module.lapMinutes = c.lapMinutes;
        char text[kLivingStatusSize];
        module.ComposeLivingStatus(text, sizeof text);
        // The std::string makes this compare characters; two char pointers would compare
        // addresses.
        EXPECT_EQ(std::string(text), c.status);
    }
}

// A window open every minute has no end to name.
TEST(LivingStatusInTheWindow, AWindowThatNeverClosesIsAllDay) {
    FakePlatform fake;
    ServiceModule module(fake.os);
    module.LoadScheduleTexts(1);
    fake.clock.Set(2026, 12, 22, 12, 0);
    module.settings.ShutdownDay = 0;
    module.settings.ShutdownTime = 2200;
    module.settings.ShudownRange = 0;
    module.settings.ShutdownEndTime = 2200;
    // With a range of 0 no start-up wait is shown, and the next step, 12:01, is the shutdown.
    module.lapMinutes = 1;
    char text[kLivingStatusSize];
    module.ComposeLivingStatus(text, sizeof text);
    EXPECT_EQ(std::string(text),
              "待機中：シャットダウンの時間帯 終日 の中："
              "次のシャットダウン（電源OFF）は 2026/12/22（火曜） 12:01");
}

}  // namespace
