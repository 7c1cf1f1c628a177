// The shutdown notice and the wake alarm in the scheduler: the announcement and its text, its
// end with the last look and the service's own request, its cancel by use, by a user and by a
// stop, a shutdown of someone else's left alone, and the alarm set only before a power off.
#include "tests/unit/scheduler_fixture.h"

namespace {

class NoticeTest : public SchedulerTest {
protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        calls().realShutdown = true;
        module.LoadScheduleTexts(fake.os.instance);
        SetWindow(true);
        SetWorkingHours(false);
        module.settings.ShutdownTrigger = TriggerClientExtend;
        module.settings.ShudownRange = 0;
        module.settings.NoticeMinutes = 5;
    }
    // Runs ticks until the shutdown step has announced the notice.
    void Announce() {
        module.SchedulerTick();  // standby: nothing in use, the window open
        module.SchedulerTick();  // the shutdown step
        ASSERT_EQ(module.Mode, ModeNotice);
    }
    int Count(const std::string& call) {
        int n = 0;
        for (const std::string& c : fake.power.calls) n += c == call ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST_F(NoticeTest, AnnouncesWithTheTimeTheKindAndTheCancelCommandThenEndsInTheHold) {
    Announce();
    ASSERT_EQ(fake.power.notices.size(), 1u);
    EXPECT_EQ(fake.power.notices[0],
              "12:05 にこのコンピューターの電源OFFを行います。取り消すには「shutdown "
              "-c」を実行してください。");
    // Shut down and power off, not forced; the schedule ends half a minute after the last step.
    EXPECT_EQ(Count("ScheduleShutdown(9,330)"), 1);
    EXPECT_EQ(Count("ExitWindows(9,0)"), 0);
    EXPECT_EQ(LinesWith(ChangeText(ModeShutdown, ModeNotice)).size(), 1u);
    char status[kLivingStatusSize];
    module.ComposeLivingStatus(status, sizeof status);
    EXPECT_STREQ(status,
                 "シャットダウン予告中：12:05 に電源OFFを行います（取り消し：shutdown -c）");

    for (int minute = 1; minute < 5; ++minute) {
        module.SchedulerTick();
        EXPECT_EQ(module.Mode, ModeNotice) << minute;
    }
    calls().probes.clear();
    fake.power.calls.clear();
    module.SchedulerTick();
    EXPECT_EQ(module.Mode, ModeHold);
    EXPECT_EQ(LinesWith("Notice --- end: the system shuts down").size(), 1u);
    // The last look at every kind of use, then the service's own request.
    EXPECT_EQ(calls().probes, "PH");
    EXPECT_EQ(fake.power.calls, (std::vector<std::string>{"EndCountDown", "ExitWindows(9,0)"}));
}

TEST_F(NoticeTest, UseSeenDuringTheNoticeCancelsItAndReturnsToTheExtension) {
    Announce();
    calls().processAnswers = {false, true};  // a listed program starts in the notice's 2nd minute
    module.SchedulerTick();
    EXPECT_EQ(module.Mode, ModeNotice);
    module.SchedulerTick();
    EXPECT_EQ(module.Mode, ModeExtend);
    EXPECT_EQ(Count("CancelShutdown"), 1);
    EXPECT_EQ(module.idleMinutes, 0u);
    EXPECT_EQ(LinesWith("Notice --- cancelled: in use").size(), 1u);

    // The clients count too under a client trigger, but not under the time trigger.
    Reset();
    SetUp();
    Announce();
    calls().hostAnswers = {true};
    module.SchedulerTick();
    EXPECT_EQ(module.Mode, ModeExtend);

    Reset();
    SetUp();
    module.settings.ShutdownTrigger = TriggerTime;
    Announce();
    calls().hostAnswers = {true};
    module.SchedulerTick();
    EXPECT_EQ(module.Mode, ModeNotice);
    EXPECT_EQ(calls().probes.find('H'), std::string::npos);
}

TEST_F(NoticeTest, AUsersCancelIsLoggedAndHolds) {
    Announce();
    fake.power.pending = PendingShutdown::None;  // `shutdown -c` run by someone at the machine
    module.SchedulerTick();
    EXPECT_EQ(module.Mode, ModeHold);
    EXPECT_EQ(LinesWith("Notice --- cancelled by a user").size(), 1u);
    EXPECT_EQ(Count("CancelShutdown"), 0);
}

TEST_F(NoticeTest, ARefusedScheduleIsAnErrorAndHolds) {
    fake.power.scheduleFailWith = 1;
    module.SchedulerTick();
    module.SchedulerTick();
    EXPECT_EQ(module.Mode, ModeHold);
    EXPECT_EQ(LinesWith("Error --- shutdown; function error! [1]").size(), 1u);
    EXPECT_EQ(Count("ExitWindows(9,0)"), 0);
}

TEST_F(NoticeTest, AStopDuringTheNoticeCancelsIt) {
    Announce();
    module.CancelNoticeAtStop();
    EXPECT_EQ(Count("CancelShutdown"), 1);
    EXPECT_EQ(LinesWith("Notice --- cancelled: the service stops").size(), 1u);
    module.CancelNoticeAtStop();  // once only
    EXPECT_EQ(Count("CancelShutdown"), 1);
}

TEST_F(NoticeTest, TheWakeAlarmIsSetForAPowerOffOnlyAtTheNextWakeTimeAfterTheNotice) {
    struct Case {
        int32_t kind, notice, wakeTime;
        const char* call;  // nullptr: no alarm
    };
    const Case cases[] = {
        {KindPowerOff, 5, 700, "SetWakeAlarm(2026.12.23 07:00)"},
        {KindForcePowerOff, 0, 1230, "SetWakeAlarm(2026.12.22 12:30)"},
        {KindPowerOff, 0, 1200, "SetWakeAlarm(2026.12.23 12:00)"},   // this minute: tomorrow
        {KindPowerOff, 45, 1230, "SetWakeAlarm(2026.12.23 12:30)"},  // passed by the notice's end
        {KindRestart, 0, 700, nullptr},
        {KindForceRestart, 5, 700, nullptr},
        {KindPowerOff, 0, kNoWakeTime, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.wakeTime));
        fake.clock.Set(2026, 12, 22, 12, 0);
        fake.power.calls.clear();
        fake.power.pending = PendingShutdown::None;
        module.settings.NoticeMinutes = c.notice;
        module.settings.WakeTime = c.wakeTime;
        module.ShutdownProc(c.kind);
        // Only the power off itself sets the alarm: at once, or at the notice's end.
        if (c.notice > 0) {
            EXPECT_EQ(fake.power.calls.back().rfind("ScheduleShutdown", 0), 0u);
            fake.clock.AdvanceMinutes(c.notice);
            module.EndOfNotice();
        }
        int alarms = 0;
        for (const std::string& call : fake.power.calls) {
            if (call.rfind("SetWakeAlarm", 0) != 0) continue;
            ++alarms;
            if (c.call != nullptr) {
                EXPECT_EQ(call, c.call);
            }
        }
        EXPECT_EQ(alarms, c.call != nullptr ? 1 : 0);
    }
}

TEST(NextWakeTime, CrossesDaysMonthsYearsAndLeapDays) {
    struct Case {
        LocalTime down;
        int32_t wake;
        LocalTime expected;
    };
    auto at = [](int y, int mo, int d, int h, int mi, int dow) {
        LocalTime t;
        t.year = static_cast<uint16_t>(y);
        t.month = static_cast<uint16_t>(mo);
        t.day = static_cast<uint16_t>(d);
        t.hour = static_cast<uint16_t>(h);
        t.minute = static_cast<uint16_t>(mi);
        t.dayOfWeek = static_cast<uint16_t>(dow);
        return t;
    };
    const Case cases[] = {
        {at(2026, 12, 22, 22, 0, 2), 730, at(2026, 12, 23, 7, 30, 3)},
        {at(2026, 12, 22, 5, 0, 2), 730, at(2026, 12, 22, 7, 30, 2)},
        {at(2026, 12, 31, 23, 59, 4), 0, at(2027, 1, 1, 0, 0, 5)},
        {at(2028, 2, 28, 22, 0, 1), 600, at(2028, 2, 29, 6, 0, 2)},
        {at(2027, 2, 28, 22, 0, 0), 600, at(2027, 3, 1, 6, 0, 1)},
        {at(2026, 4, 30, 8, 0, 4), 800, at(2026, 5, 1, 8, 0, 5)},
    };
    for (const Case& c : cases) {
        const LocalTime got = NextWakeTime(c.down, c.wake);
        SCOPED_TRACE(std::to_string(c.down.year) + "-" + std::to_string(c.down.month) + "-" +
                     std::to_string(c.down.day));
        EXPECT_EQ(got.year, c.expected.year);
        EXPECT_EQ(got.month, c.expected.month);
        EXPECT_EQ(got.day, c.expected.day);
        EXPECT_EQ(got.hour, c.expected.hour);
        EXPECT_EQ(got.minute, c.expected.minute);
        EXPECT_EQ(got.dayOfWeek, c.expected.dayOfWeek);
    }
}

// With a weekday list the alarm falls on the next listed day: for every list and every day of a
// week, before and after the wake time, the answer is the first instant after the power off at
// the wake time whose weekday is listed, found here by walking the calendar minute by minute.
TEST(NextWakeTime, FallsOnTheNextListedDay) {
    using namespace std::chrono;
    auto local = [](sys_time<minutes> t) {
        const sys_days date = floor<days>(t);
        const year_month_day ymd{date};
        const auto minuteOfDay = (t - date).count();
        LocalTime l;
        l.year = static_cast<uint16_t>(static_cast<int>(ymd.year()));
        l.month = static_cast<uint16_t>(static_cast<unsigned>(ymd.month()));
        l.day = static_cast<uint16_t>(static_cast<unsigned>(ymd.day()));
        l.dayOfWeek = static_cast<uint16_t>(weekday{date}.c_encoding());
        l.hour = static_cast<uint16_t>(minuteOfDay / 60);
        l.minute = static_cast<uint16_t>(minuteOfDay % 60);
        return l;
    };
    const sys_days sunday = year{2026} / December / 27;  // a week across the year's end
    for (WeekdaySet list = 1; list <= kEveryWeekday; ++list) {
        for (int day = 0; day < 7; ++day) {
            for (int downMinute : {6 * 60, 7 * 60, 23 * 60 + 30}) {
                const sys_time<minutes> down = sunday + days{day} + minutes{downMinute};
                sys_time<minutes> expected = down + minutes{1};
                for (;;) {
                    const sys_days date = floor<days>(expected);
                    const bool listed = (list >> weekday{date}.c_encoding()) & 1u;
                    if (listed && expected - date == minutes{7 * 60}) break;
                    expected += minutes{1};
                }
                const LocalTime got = NextWakeTime(local(down), 700, list);
                const LocalTime want = local(expected);
                ASSERT_EQ(got.day, want.day) << int(list) << " " << day << " " << downMinute;
                ASSERT_EQ(got.month, want.month);
                ASSERT_EQ(got.year, want.year);
                ASSERT_EQ(got.hour, 7);
                ASSERT_EQ(got.minute, 0);
                ASSERT_EQ(got.dayOfWeek, want.dayOfWeek);
            }
        }
    }
    // A Friday night, Friday 2026-12-25 at 23:30 under Mon-Fri wakes on Monday the 28th.
    const LocalTime friday = local(sys_days{year{2026} / December / 25} + minutes{23 * 60 + 30});
    EXPECT_EQ(NextWakeTime(friday, 700, kMondayToFriday).day, 28);
}

// The scheduler's alarm takes the list from the settings: a Friday power off under Mon-Fri.
TEST_F(NoticeTest, AFridayPowerOffUnderMondayToFridayWakesOnMonday) {
    fake.clock.Set(2026, 12, 25, 23, 30);  // a Friday
    module.settings.NoticeMinutes = 0;
    module.settings.WakeTime = 700;
    module.settings.ShutdownDays = kMondayToFriday;
    module.ShutdownProc(KindPowerOff);
    EXPECT_EQ(Count("SetWakeAlarm(2026.12.28 07:00)"), 1);
    // A single ShutdownDay keeps the machine on every other night: the next morning.
    fake.power.calls.clear();
    module.settings.ShutdownDays = 0;
    module.settings.ShutdownDay = -6;  // Fridays
    module.ShutdownProc(KindPowerOff);
    EXPECT_EQ(Count("SetWakeAlarm(2026.12.26 07:00)"), 1);
}
