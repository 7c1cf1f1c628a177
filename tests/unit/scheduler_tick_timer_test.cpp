// The tick timer's id, shared by the loop thread and the control handler's thread: starting and
// stopping from two threads at once leaves no timer running unrecorded and kills none twice.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

// Timers with ids of their own, safe to call from any thread.
class LockedTimers : public FakeMessages {
public:
    uintptr_t SetTimer(uintptr_t, uint32_t) override {
        std::lock_guard<std::mutex> hold(lock);
        const uintptr_t id = nextId++;
        running.insert(id);
        ++started;
        return id;
    }
    bool KillTimer(uintptr_t id) override {
        std::lock_guard<std::mutex> hold(lock);
        if (running.erase(id) == 0) {
            ++badKills;
            return false;
        }
        return true;
    }
    std::mutex lock;
    std::set<uintptr_t> running;
    uintptr_t nextId = 1;
    int started = 0;
    int badKills = 0;
};

TEST(SchedulerTickTimerConcurrent, StartAndStopFromTwoThreadsKeepOneRecordedTimer) {
    FakePlatform fake;
    LockedTimers timers;
    Platform os = fake.os;
    Platform withTimers{os.clock,     os.runtime,    os.profile,  os.files,   os.registry,
                        os.services,  os.dispatcher, os.eventLog, os.console, os.power,
                        os.processes, os.icmp,       timers,      os.strings, os.text,
                        os.dialogs,   os.com,        os.loadCounters, os.instance};
    ServiceModule module(withTimers);

    auto churn = [&] {
        for (int i = 0; i < 2000; ++i) {
            module.StartTick();
            if (i % 3 == 0) module.StopTick();
        }
    };
    std::thread other(churn);
    churn();
    other.join();
    {
        std::lock_guard<std::mutex> hold(timers.lock);
        ASSERT_GT(timers.started, 0);
        // At most the recorded timer runs; every other one was killed once.
        ASSERT_LE(timers.running.size(), 1u);
        if (!timers.running.empty()) {
            EXPECT_EQ(*timers.running.begin(), module.tickTimerId.load());
        }
    }
    module.StopTick();
    EXPECT_EQ(module.tickTimerId.load(), 0u);
    EXPECT_TRUE(timers.running.empty());
    EXPECT_EQ(timers.badKills, 0);
    module.StopTick();  // nothing recorded: nothing to kill
    EXPECT_EQ(timers.badKills, 0);
}

}  // namespace
