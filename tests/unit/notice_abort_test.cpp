// A notice of ours that ends without the machine going down: a user's abort seen by the notice's
// state (Linux: logind's schedule), a user's abort found by our own cancel (Windows: the
// count-down cannot be asked; AbortSystemShutdown then answers ERROR_NO_SHUTDOWN_IN_PROGRESS),
// and a notice that ran out while the scheduler still runs. None is followed by a second notice
// before the working hours begin, however long the window stays open and nothing is in use.
// Wine's InitiateSystemShutdownEx and AbortSystemShutdown are stubs that keep no count-down, so
// no Wine run can show an abort: these run over the fake power.
#include "tests/unit/scheduler_fixture.h"

namespace {

enum class Ending { AbortSeen, AbortFoundByCancel, RanOut };

struct Case {
    const char* name;
    Ending ending;
    const char* line;  // the log line that names the ending
};

const Case kCases[] = {
    {"a user's abort seen by the notice's state", Ending::AbortSeen,
     "Notice --- cancelled by a user"},
    {"a user's abort found by our cancel for use", Ending::AbortFoundByCancel,
     "Notice --- cancelled by a user"},
    {"a notice outlived", Ending::RanOut,
     "Notice --- the system did not shut down at its end: no new notice before the working hours"},
};

class NoticeAbortTest : public SchedulerTest {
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
    int Count(const std::string& call) {
        int n = 0;
        for (const std::string& c : fake.power.calls) n += c == call ? 1 : 0;
        return n;
    }
    void End(Ending ending) {
        module.SchedulerTick();  // standby: nothing in use, the window open
        module.SchedulerTick();  // the shutdown step announces
        ASSERT_EQ(module.Mode, ModeNotice);
        switch (ending) {
        case Ending::AbortSeen:
            fake.power.pending = PendingShutdown::None;
            module.SchedulerTick();
            break;
        case Ending::AbortFoundByCancel:
            fake.power.cancelFailWith = 1116;  // ERROR_NO_SHUTDOWN_IN_PROGRESS
            calls().processAnswers = {true};
            module.SchedulerTick();
            break;
        case Ending::RanOut:
            for (int minute = 0; minute < 5; ++minute) module.SchedulerTick();
            break;
        }
    }
};

}  // namespace

TEST_F(NoticeAbortTest, NoSecondNoticeBeforeTheWorkingHours) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Reset();
        SetUp();
        fake.power = FakePower{};
        fake.files.files.clear();
        End(c.ending);
        EXPECT_EQ(module.Mode, ModeHold);
        EXPECT_EQ(Count("ScheduleShutdown(9,330)"), 1);
        // The window stays open, nothing is in use, and the hold's range (0) is long past.
        for (int minute = 0; minute < 120; ++minute) module.SchedulerTick();
        EXPECT_EQ(module.Mode, ModeHold);
        EXPECT_EQ(Count("ScheduleShutdown(9,330)"), 1) << "a second notice the same night";
        EXPECT_EQ(LinesWith(c.line).size(), 1u);
        EXPECT_EQ(LinesWith("Error --- CancelShutdown").size(), 0u);
        char status[kLivingStatusSize];
        module.ComposeLivingStatus(status, sizeof status);
        EXPECT_STREQ(status,
                     "今夜のシャットダウン予告は終わりました：12:30 まで新しい予告はしません");
        // The working hours end the hold; the next window may announce again.
        SetWorkingHours(true);
        module.SchedulerTick();
        EXPECT_EQ(module.Mode, ModeStandby);
        SetWorkingHours(false);
        module.SchedulerTick();
        module.SchedulerTick();
        EXPECT_EQ(Count("ScheduleShutdown(9,330)"), 2);
    }
}

TEST_F(NoticeAbortTest, AStopAfterAUsersAbortSaysSoAndNoError) {
    End(Ending::RanOut);          // a notice whose end passed; no state tells of an abort
    module.noticeRunning = true;  // as while a notice of ours is thought to run
    fake.power.pending = PendingShutdown::Own;
    fake.power.cancelFailWith = 1116;
    module.CancelNoticeAtStop();
    EXPECT_EQ(Count("CancelShutdown"), 1);
    EXPECT_EQ(LinesWith("Notice --- already cancelled by a user").size(), 1u);
    EXPECT_EQ(LinesWith("Error --- CancelShutdown").size(), 0u);
}
