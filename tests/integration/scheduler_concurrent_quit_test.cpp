// The run routine on the real message queue with a fast clock: a stop from another thread while
// a step probes the hosts ends the loop after that step's mode line, and ticks run at the
// clock's pace.
#include <gtest/gtest.h>

#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/messages.h"
#include "platform/narrow_text.h"
#include "scheduler/step_calls.h"
#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/integration/test_clocks.h"

namespace {

// The fakes' runtime, but with the kernel's thread ids, as the queue keys its threads.
class ThreadRuntime : public FakeRuntime {
public:
    uint32_t GetCurrentThreadId() override { return KernelThreadId(); }
};

// The probe that the stop control interrupts, and what the other thread is told.
struct SlowProbe final : StepCalls {
    int calls = 0;
    int stopAt = 3;
    std::promise<void> probing;  // the step that will be stopped is probing
    std::promise<void> stopped;  // the control has stopped the tick and posted the quit
    bool CheckHosts(ServiceModule&) override {
        if (++calls == stopAt) {
            probing.set_value();
            stopped.get_future().wait();
        }
        return false;
    }
    bool CheckProcesses(ServiceModule&) override { return false; }
    void ShutdownProc(ServiceModule&, int32_t) override {}
};

struct LoopRig {
    FakePlatform fake;
    ThreadRuntime runtime;
    ScaledClock tickClock{60000};  // a one-minute tick every real millisecond
    LinuxMessages messages{tickClock};
    Platform os{
        fake.clock,      runtime,       fake.profile, fake.files,   fake.registry,  fake.services,
        fake.dispatcher, fake.eventLog, fake.console, fake.power,   fake.processes, fake.icmp,
        messages,        fake.strings,  fake.text,    fake.dialogs, fake.com, fake.loadCounters,       1};
    SlowProbe probe;
    ServiceModule module{os, probe};

    std::vector<std::string> LogLines() {
        std::vector<std::string> lines;
        std::istringstream in(fake.files.Content("/opt/vespera/vespera.log"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST(SchedulerConcurrent, QuitPostedDuringASlowProbeEndsTheLoopAfterThatStepsModeLine) {
    LoopRig rig;
    rig.fake.profile.Set("Logging", "-1");
    rig.fake.profile.Set("ShutdownTrigger", "3");
    rig.fake.profile.Set("CheckCycle", "1");
    rig.fake.profile.Set("ShudownRange", "1");
    rig.fake.profile.Set("ShutdownTime", "1000");
    rig.fake.clock.Set(2026, 12, 22, 12, 0);  // outside the window: trigger 3 polls the hosts
    Settings& s = rig.module.settings;
    s.ShutdownTrigger = TriggerClientDepend;
    s.CheckCycle = 1;
    s.ShudownRange = 1;
    s.ShutdownTime = 1000;
    s.ShutdownEndTime = 1001;
    rig.module.runningAsService = false;
    rig.module.OpenLog(-1);

    std::thread loop([&] { rig.module.RunScheduler(); });
    rig.probe.probing.get_future().wait();
    // The stop control, on this thread: stop the tick, then post the quit to the loop thread.
    rig.module.StopTick();
    EXPECT_TRUE(rig.messages.PostThreadMessage(rig.module.loopThreadId, kWmQuit, 0, 0));
    rig.probe.stopped.set_value();
    loop.join();

    EXPECT_EQ(rig.probe.calls, 3);
    EXPECT_EQ(rig.module.lapMinutes, 3u);
    const auto lines = rig.LogLines();
    size_t modeLine = lines.size(), end = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("LapTime=[  3,  0, 0] --- Mode=[1]") != std::string::npos) modeLine = i;
        if (lines[i].find("Message Loop --- End") != std::string::npos) end = i;
        EXPECT_EQ(lines[i].find("LapTime=[  4,"), std::string::npos) << lines[i];
    }
    ASSERT_LT(modeLine, lines.size());
    EXPECT_EQ(end, modeLine + 1);
}

}  // namespace
