// The run routine over a scripted queue: start-up and tear-down, which messages run a step, the
// re-posted tick, an error result, a failed timer, and a quit that arrives during a slow probe.
#include "tests/unit/scheduler_fixture.h"

namespace {

class RunScheduler : public SchedulerTest {
protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        // The same settings through the ini (for the reader) and in the record (should the reader
        // leave them): trigger 1 outside the window.
        fake.profile.Set("Logging", "-1");
        SetSettings(TriggerTime, 1, 1000);
        module.runningAsService = false;
        module.tickTimerId = 0;
        module.loopThreadId = 0;
    }
    void SetSettings(int32_t trigger, int32_t range, int32_t shutdownTime) {
        fake.profile.Set("ShutdownTrigger", std::to_string(trigger));
        fake.profile.Set("ShudownRange", std::to_string(range));
        fake.profile.Set("ShutdownTime", std::to_string(shutdownTime));
        module.settings.ShutdownTrigger = trigger;
        module.settings.ShudownRange = range;
        module.settings.ShutdownTime = shutdownTime;
        module.settings.ShutdownEndTime = shutdownTime + range;
    }
    size_t IndexOf(const std::string& text) {
        const auto lines = LogLines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return i;
        return lines.size();
    }
};

TEST_F(RunScheduler, StartsTheTickRunsAcceptedTicksAndTearsDown) {
    module.Mode = ModeHold;  // left over from an earlier run
    module.lapMinutes = 50;
    module.prevMode = ModeHold;
    fake.messages.EnqueueTick(2);
    module.RunScheduler();

    EXPECT_EQ(module.loopThreadId.load(), fake.runtime.threadId);
    ASSERT_EQ(fake.messages.timersSet.size(), 1u);
    EXPECT_EQ(fake.messages.timersSet[0].eventId, static_cast<uintptr_t>(-1));
    EXPECT_EQ(fake.messages.timersSet[0].periodMs, 60000u);
    EXPECT_EQ(fake.messages.timersKilled, std::vector<uintptr_t>{fake.messages.timerId});
    EXPECT_EQ(module.tickTimerId.load(), 0u);
    EXPECT_EQ(module.lapMinutes, 2u);
    EXPECT_EQ(module.logFile, nullptr);  // closed last

    const size_t start = IndexOf("   Message Loop --- Start");
    const size_t first = IndexOf("LapTime=[  1,  0, 0] --- " + ChangeText(-1, ModeStandby));
    const size_t second = IndexOf("LapTime=[  2,  0, 0] --- " + StayText(ModeStandby));
    const size_t end = IndexOf("   Message Loop --- End");
    const size_t last = IndexOf(" Vespera --- Terminate");
    const size_t count = LogLines().size();
    EXPECT_LT(start, first);
    EXPECT_LT(first, second);
    EXPECT_LT(second, end);
    EXPECT_LT(end, last);
    EXPECT_EQ(last, count - 1);
}

TEST_F(RunScheduler, OnlyTicksOfTheRunningTimerRunAStepAndEveryMessageIsDispatched) {
    fake.messages.Enqueue(kWmTimer, fake.messages.timerId + 1);  // a stale timer's tick
    fake.messages.Enqueue(0x400, fake.messages.timerId);         // not a tick at all
    fake.messages.Enqueue(kWmTimer, fake.messages.timerId);
    fake.messages.Enqueue(kWmTimer, 0);
    module.RunScheduler();
    EXPECT_EQ(module.lapMinutes, 1u);
    EXPECT_EQ(LinesWith("LapTime=").size(), 1u);
    ASSERT_EQ(fake.messages.dispatched.size(), 4u);
    EXPECT_EQ(fake.messages.dispatched[0].wParam, fake.messages.timerId + 1);
    EXPECT_EQ(fake.messages.dispatched[1].message, 0x400u);
}

TEST_F(RunScheduler, WithoutATimerNoStepRuns) {
    fake.messages.timerId = 0;  // SetTimer fails
    fake.messages.Enqueue(kWmTimer, 0);
    fake.messages.Enqueue(kWmTimer, 7);
    module.RunScheduler();
    EXPECT_EQ(module.lapMinutes, 0u);
    EXPECT_EQ(fake.messages.dispatched.size(), 2u);
    EXPECT_NE(IndexOf("   Message Loop --- End"), LogLines().size());
    EXPECT_TRUE(fake.messages.timersKilled.empty());
    // The failure is logged after the settings and before the loop starts.
    const size_t error = IndexOf("-ERR- run.cpp");
    ASSERT_LT(error, LogLines().size());
    EXPECT_NE(LogLines()[error].find("     Error --- SetTimer(); function error!"),
              std::string::npos);
    EXPECT_LT(IndexOf("SocketTimeout="), error);
    EXPECT_LT(error, IndexOf("   Message Loop --- Start"));
}

// A second scheduler of the same executable runs nothing: no settings, no log, no timer, no
// probe, no power; it says why and ends with ERROR_SERVICE_ALREADY_RUNNING. A process that may
// not take the lock at all (on Windows a direct run that is not elevated) is not told of another
// instance: it says that it needs an administrator, and ends with ERROR_ACCESS_DENIED.
TEST_F(RunScheduler, ASecondInstanceTouchesNothingAndSaysWhy) {
    struct Case {
        bool heldElsewhere;
        uint32_t code;
        std::string text;
    };
    const Case cases[] = {
        {true, kErrorServiceAlreadyRunning, "Another instance of this executable is running"},
        {false, kErrorAccessDenied, FakeStrings::Row(802)},
    };
    for (const Case& c : cases) {
        for (const bool asService : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.heldElsewhere << asService);
            FakePlatform local;
            local.profile.Set("Logging", "-1");
            local.runtime.instanceLockFree = false;
            local.runtime.lockHeldElsewhere = c.heldElsewhere;
            ServiceModule m(local.os);
            m.runningAsService = asService;
            local.messages.EnqueueTick(3);
            m.RunScheduler();
            EXPECT_EQ(m.status.win32ExitCode, c.code);
            EXPECT_EQ(local.files.opens, 0);
            EXPECT_TRUE(local.files.files.empty());
            EXPECT_TRUE(local.messages.timersSet.empty());
            EXPECT_EQ(local.messages.gets, 0);
            EXPECT_TRUE(local.power.calls.empty());
            EXPECT_TRUE(local.dispatcher.reports.empty());
            const std::string said =
                asService ? (local.eventLog.entries.empty() ? std::string()
                                                            : local.eventLog.entries[0].text)
                          : local.console.out;
            EXPECT_NE(said.find(c.text), std::string::npos) << said;
        }
    }
}

TEST_F(RunScheduler, AnErrorResultEndsTheLoopAfterAnErrLine) {
    fake.messages.EnqueueTick();
    fake.messages.EnqueueError();
    fake.messages.EnqueueTick();
    module.RunScheduler();
    EXPECT_EQ(module.lapMinutes, 1u);
    const size_t error = IndexOf("Error --- GetMessage(); function error!");
    ASSERT_LT(error, LogLines().size());
    EXPECT_NE(LogLines()[error].find("-ERR-"), std::string::npos);
    EXPECT_LT(error, IndexOf("   Message Loop --- End"));
    EXPECT_EQ(fake.messages.queue.size(), 1u);  // the tick after the error was never taken
    EXPECT_EQ(fake.messages.dispatched.size(), 1u);
}

TEST_F(RunScheduler, EnteringShutdownRunsTheShutdownStepAtOnce) {
    SetSettings(TriggerTime, 1, 1200);  // noon: in the window from the first step on
    fake.profile.Set("ShutdownKind", "4");
    module.settings.ShutdownKind = KindForcePowerOff;
    fake.messages.EnqueueTick();
    module.RunScheduler();
    ASSERT_EQ(fake.messages.posts.size(), 1u);
    EXPECT_EQ(fake.messages.posts[0].threadId, fake.runtime.threadId);
    EXPECT_EQ(fake.messages.posts[0].message.message, kWmTimer);
    EXPECT_EQ(fake.messages.posts[0].message.wParam, fake.messages.timerId);
    EXPECT_EQ(module.lapMinutes, 2u);
    EXPECT_EQ(calls().probes, "P");
    EXPECT_EQ(calls().shutdownKinds, std::vector<int32_t>{KindForcePowerOff});
    EXPECT_LT(IndexOf("LapTime=[  1,  0, 0] --- " + ChangeText(-1, ModeShutdown)),
              IndexOf("LapTime=[  2,  0, 0] --- " + ChangeText(ModeShutdown, ModeHold)));
}

TEST_F(RunScheduler, AQuitPostedDuringAProbeEndsTheLoopAfterThatStepsModeLine) {
    SetSettings(TriggerClientDepend, 1, 1000);  // outside the window: hosts polled every cycle
    fake.profile.Set("CheckCycle", "1");
    module.settings.CheckCycle = 1;
    // The stop control's part, as the other thread would do it while the hosts are probed.
    calls().duringHosts = [](ServiceModule& m) {
        m.StopTick();
        m.os.messages.PostThreadMessage(m.loopThreadId, kWmQuit, 0, 0);
    };
    fake.messages.EnqueueTick(2);  // the second was queued before the control stopped the tick
    module.RunScheduler();
    EXPECT_EQ(calls().probes, "H");
    EXPECT_EQ(fake.messages.dispatched.size(), 2u);
    EXPECT_EQ(module.lapMinutes, 1u);
    const size_t modeLine = IndexOf("LapTime=[  1,  0, 0] --- " + ChangeText(-1, ModeStandby));
    EXPECT_LT(modeLine, IndexOf("   Message Loop --- End"));
    EXPECT_EQ(fake.messages.timersKilled.size(), 1u);  // stopped once, by the control
}

}  // namespace

namespace {

// As a service, the loop reports alive and its living status at the start and after every step:
// the promise covers a tick and the longest step, and the status goes out only when it changes.
TEST_F(RunScheduler, AsAServiceReportsAliveAndTheLivingStatusAfterEachStep) {
    struct Case {
        const char* socketTimeout;
        uint32_t promise;
    };
    for (const Case& c : {Case{"1000", 122000u}, Case{"45000", 210000u}}) {
        SCOPED_TRACE(c.socketTimeout);
        fake.dispatcher.alive.clear();
        fake.dispatcher.statuses.clear();
        module.livingStatus[0] = '\0';
        module.tickTimerId = 0;
        fake.profile.Set("SocketTimeout", c.socketTimeout);
        module.runningAsService = true;
        fake.messages.EnqueueTick(3);
        module.RunScheduler();
        EXPECT_EQ(fake.dispatcher.alive, std::vector<uint32_t>(4, c.promise));
        // Outside the window the status stays the next window's all along.
        ASSERT_EQ(fake.dispatcher.statuses.size(), 1u);
        EXPECT_EQ(fake.dispatcher.statuses[0].rfind("待機中：次のシャットダウン", 0), 0u)
            << fake.dispatcher.statuses[0];
    }
}

TEST_F(RunScheduler, ADirectRunReportsNothingToTheServiceManager) {
    fake.messages.EnqueueTick(2);
    module.RunScheduler();
    EXPECT_TRUE(fake.dispatcher.alive.empty());
    EXPECT_TRUE(fake.dispatcher.statuses.empty());
}

}  // namespace
