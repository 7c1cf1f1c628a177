// A stop that arrives while the service is still starting: the status record never shows running
// after stop pending, the loop runs no step, and the run ends through its tear-down.
// The queue below models the Windows rule that a thread has a message queue only from its first
// message call (a post to it fails before that); Wine shows the lost stop only as a race, which
// tests/windows/stop_while_starting.sh plays out under its service manager.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

// Posts fail until the loop thread has made a message call; the quit message posted after that
// is handed out by GetMessage, which otherwise hands out one tick of the running timer.
class LateQueueMessages : public Messages {
public:
    int GetMessage(ThreadMessage& message) override {
        queueExists = true;
        ++gets;
        if (hook == Hook::FirstWait) Fire();
        if (quitPosted || gets > 3) {
            message = {kWmQuit, 0, 0};
            return 0;
        }
        message = {kWmTimer, timerId, 0};
        return 1;
    }
    void DispatchMessage(const ThreadMessage&) override {}
    bool PostThreadMessage(uint32_t, uint32_t message, uintptr_t, intptr_t) override {
        if (!queueExists) return false;
        if (message == kWmQuit) quitPosted = true;
        return true;
    }
    uintptr_t SetTimer(uintptr_t, uint32_t) override {
        queueExists = true;
        return timerId;
    }
    bool KillTimer(uintptr_t) override { return true; }
    void OpenQueue() override { queueExists = true; }

    enum class Hook { None, FirstWait };
    Hook hook = Hook::None;
    std::function<void()> control;
    void Fire() {
        if (!control) return;
        auto once = control;
        control = nullptr;
        once();
    }
    bool queueExists = false;
    bool quitPosted = false;
    int gets = 0;
    static constexpr uintptr_t timerId = 51;
};

// The thread id, the instance lock and the start of COM are the start-up's first steps and its
// last before the running report: a stop is delivered from inside one of them.
class HookedRuntime : public FakeRuntime {
public:
    // The run asks for its own thread's id first: a stop delivered then finds no loop thread.
    uint32_t GetCurrentThreadId() override {
        if (beforeThreadId) beforeThreadId();
        beforeThreadId = nullptr;
        return FakeRuntime::GetCurrentThreadId();
    }
    std::function<void()> beforeThreadId;
    bool HoldInstanceLock() override {
        if (control) control();
        control = nullptr;
        return FakeRuntime::HoldInstanceLock();
    }
    std::function<void()> control;
};

class HookedCom : public FakeCom {
public:
    int32_t RegisterClassObjects(ComModule& module, uint32_t context, uint32_t flags) override {
        if (control) control();
        control = nullptr;
        return FakeCom::RegisterClassObjects(module, context, flags);
    }
    std::function<void()> control;
};

enum class When { BeforeTheLoopThread, AtTheInstanceLock, AtTheComStart, AtTheFirstWait };

struct EarlyStop : ::testing::Test {
    FakePlatform fake;
    HookedRuntime runtime;
    HookedCom com;
    FakeServiceDispatcher dispatcher;
    LateQueueMessages messages;
    Platform os{fake.clock,
                runtime,
                fake.profile,
                fake.files,
                fake.registry,
                fake.services,
                dispatcher,
                fake.eventLog,
                fake.console,
                fake.power,
                fake.processes,
                fake.icmp,
                messages,
                fake.strings,
                fake.text,
                fake.dialogs,
                com, fake.loadCounters,
                1};
    ServiceModule module{os};
    int steps = 0;

    void Arrange(When when, std::function<void()> stop) {
        switch (when) {
        case When::BeforeTheLoopThread: runtime.beforeThreadId = stop; break;
        case When::AtTheInstanceLock: runtime.control = stop; break;
        case When::AtTheComStart: com.control = stop; break;
        case When::AtTheFirstWait:
            messages.hook = LateQueueMessages::Hook::FirstWait;
            messages.control = stop;
            break;
        }
    }
    std::vector<uint32_t> States() const {
        std::vector<uint32_t> states;
        for (const auto& r : dispatcher.reports) states.push_back(r.currentState);
        return states;
    }
};

struct Case {
    const char* name;
    When when;
    std::vector<uint32_t> states;  // the service run's reports, in order
    int getsAtMost;                // the loop's waits: 0 when the loop never started
};

const Case kCases[] = {
    {"before the loop thread is known",
     When::BeforeTheLoopThread,
     {kServiceStartPending, kServiceStopPending, kServiceStopped},
     0},
    {"at the instance lock",
     When::AtTheInstanceLock,
     {kServiceStartPending, kServiceStopPending, kServiceStopped},
     0},
    {"at the start of COM",
     When::AtTheComStart,
     {kServiceStartPending, kServiceStopPending, kServiceStopped},
     0},
    {"at the loop's first wait",
     When::AtTheFirstWait,
     {kServiceStartPending, kServiceRunning, kServiceStopPending, kServiceStopped},
     1},
};

}  // namespace

TEST_F(EarlyStop, AServiceStoppedWhileStartingNeverShowsRunningAndRunsNoStep) {
    std::strcpy(module.serviceName, "Vespera");
    module.pendingRepeatMs = 3600 * 1000;  // no repeated pending report in these runs
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        dispatcher.reports.clear();
        fake.icmp.closed.clear();
        messages = LateQueueMessages{};
        module.stopRequested = false;
        module.loopThreadId = 0;
        module.tickTimerId = 0;
        module.status = ServiceStatus{};
        module.runningAsService = true;
        theModule = &module;
        // The stop comes through the handler that the run registered, as the manager sends it.
        Arrange(c.when, [this] {
            ASSERT_NE(dispatcher.handler, nullptr);
            dispatcher.handler(1);
        });
        module.ServiceMainEntry(0, nullptr);
        theModule = nullptr;

        EXPECT_EQ(States(), c.states);
        EXPECT_LE(messages.gets, c.getsAtMost) << "the loop waited after the stop";
        EXPECT_EQ(module.tickTimerId.load(), 0u) << "the tear-down kills the tick";
        EXPECT_FALSE(fake.icmp.closed.empty()) << "the tear-down closes the probe's socket";
        // While start is pending no control is accepted; once running, the stop is.
        for (const auto& r : dispatcher.reports)
            EXPECT_EQ(r.controlsAccepted, r.currentState == kServiceStartPending ? 0u : 1u)
                << r.currentState;
    }
}

TEST_F(EarlyStop, ADirectRunStoppedBeforeItsLoopEndsWithoutAStep) {
    for (When when : {When::AtTheInstanceLock, When::AtTheComStart}) {
        SCOPED_TRACE(static_cast<int>(when));
        messages = LateQueueMessages{};
        module.stopRequested = false;
        module.loopThreadId = 0;
        module.tickTimerId = 0;
        module.runningAsService = false;
        theModule = &module;
        Arrange(when, [this] {
            ASSERT_NE(fake.console.onStop, nullptr);
            fake.console.onStop();
        });
        module.StartDispatch();
        theModule = nullptr;
        EXPECT_EQ(messages.gets, 0) << "the loop waited after the stop";
        EXPECT_EQ(module.tickTimerId.load(), 0u);
        EXPECT_TRUE(dispatcher.reports.empty());
    }
}
