// Time ranges, the shutdown window's day and time tests, and working hours.
#include "tests/unit/scheduler_fixture.h"

namespace {

struct RangeCase {
    int32_t now, from, to;
    bool inside;
};

TEST(InTimeRange, PlainWrappedAndEqualBounds) {
    const RangeCase cases[] = {
        {759, 800, 1700, false},  {800, 800, 1700, true}, {1659, 800, 1700, true},
        {1700, 800, 1700, false}, {2359, 2359, 2, true},  {0, 2359, 2, true},
        {1, 2359, 2, true},       {2, 2359, 2, false},    {2358, 2359, 2, false},
        {0, 0, 0, true},          {1234, 0, 0, true},     {2359, 0, 0, true},
        {1200, 1200, 1200, true}, {800, 800, 200, true},  {159, 800, 200, true},
        {200, 800, 200, false},   {759, 800, 200, false}, {-5, 0, 3, false},
    };
    for (const RangeCase& c : cases)
        EXPECT_EQ(InTimeRange(c.now, c.from, c.to), c.inside)
            << c.now << " in [" << c.from << ", " << c.to << ")";
}

struct WindowCase {
    int year, month, day, hour, minute;
    int32_t shutdownDay, shutdownTime, shutdownEndTime;
    bool window;
};

class ShutdownWindow : public SchedulerTest {};

TEST_F(ShutdownWindow, DayThenTime) {
    const WindowCase cases[] = {
        // Over midnight: 23:59, 00:00 and 00:01 of a window from 2359 to 2.
        {2026, 12, 22, 23, 58, 0, 2359, 2, false},
        {2026, 12, 22, 23, 59, 0, 2359, 2, true},
        {2026, 12, 23, 0, 0, 0, 2359, 2, true},
        {2026, 12, 23, 0, 1, 0, 2359, 2, true},
        {2026, 12, 23, 0, 2, 0, 2359, 2, false},
        // With a day set, the minutes after midnight belong to the new date.
        {2026, 12, 22, 23, 59, 22, 2359, 2, true},
        {2026, 12, 23, 0, 1, 22, 2359, 2, false},
        {2026, 12, 23, 0, 1, 23, 2359, 2, true},
        // Day of the month.
        {2027, 1, 1, 0, 1, 1, 0, 3, true},
        {2027, 1, 2, 0, 1, 1, 0, 3, false},
        {2026, 11, 30, 0, 1, 31, 0, 3, false},
        {2026, 12, 31, 0, 1, 31, 0, 3, true},
        // Day of the week: -1 Sunday (2026-12-20) to -7 Saturday (2026-12-26).
        {2026, 12, 20, 0, 1, -1, 0, 3, true},
        {2026, 12, 21, 0, 1, -1, 0, 3, false},
        {2026, 12, 21, 0, 1, -2, 0, 3, true},
        {2026, 12, 26, 0, 1, -7, 0, 3, true},
        {2026, 12, 20, 0, 1, -7, 0, 3, false},
        // Values no day has.
        {2026, 12, 20, 0, 1, -8, 0, 3, false},
        {2026, 12, 20, 0, 1, INT32_MIN, 0, 3, false},
        {2026, 12, 20, 0, 1, 32, 0, 3, false},
        // The right day, the wrong time; and a range of 0: the whole of the matching day.
        {2026, 12, 20, 12, 0, -1, 0, 3, false},
        {2026, 12, 20, 12, 0, -1, 0, 0, true},
    };
    for (const WindowCase& c : cases) {
        // Each row is a scheduler of its own, not a clock set back.
        module.windowSteps = WindowSteps{};
        fake.clock.Set(c.year, c.month, c.day, c.hour, c.minute);
        module.settings.ShutdownDay = c.shutdownDay;
        module.settings.ShutdownTime = c.shutdownTime;
        module.settings.ShutdownEndTime = c.shutdownEndTime;
        EXPECT_EQ(module.IsShutdownWindow(), c.window)
            << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute
            << " day " << c.shutdownDay << " [" << c.shutdownTime << ", " << c.shutdownEndTime
            << ")";
    }
}

struct HoursCase {
    int hour, minute;
    int32_t startTime, shutdownTime;
    bool working;
};

TEST_F(ShutdownWindow, WorkingHoursOnEveryDay) {
    const HoursCase cases[] = {
        {7, 59, 800, 200, false},  {8, 0, 800, 200, true},  {23, 0, 800, 200, true},
        {1, 59, 800, 200, true},   {2, 0, 800, 200, false}, {12, 0, 800, 1700, true},
        {17, 0, 800, 1700, false}, {3, 0, 0, 0, true},      {15, 30, 1530, 1530, true},
    };
    // The day never matters: a Sunday, the first of a month, a Saturday.
    const int days[][3] = {{2026, 12, 20}, {2027, 1, 1}, {2026, 12, 26}};
    for (const auto& date : days) {
        for (const HoursCase& c : cases) {
            fake.clock.Set(date[0], date[1], date[2], c.hour, c.minute);
            module.settings.ShutdownDay = 5;
            module.settings.StartTime = c.startTime;
            module.settings.ShutdownTime = c.shutdownTime;
            EXPECT_EQ(module.IsWorkingHours(), c.working)
                << c.hour << ":" << c.minute << " [" << c.startTime << ", " << c.shutdownTime
                << ")";
        }
    }
}

}  // namespace
