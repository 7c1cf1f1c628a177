// The load probe in the scheduler's nights: the counters are read at every step, so the first
// look of a night measures the minute before it, not the day; traffic holds the night up, and a
// quiet network lets it end.
#include "tests/unit/scheduler_fixture.h"

namespace {

class LoadNight : public SchedulerTest {
protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        calls().realProcesses = true;  // the real probes, on the fake counters
        module.settings.ShudownRange = 0;
        module.settings.TrafficKBps = 100;
        module.settings.WaitTime = 0;
        module.settings.CheckCycle = 1;
    }
    // One step a minute later, with `bytes` of traffic in that minute.
    void Step(uint64_t bytes) {
        fake.loadCounters.Advance(60 * 1000, bytes);
        module.SchedulerTick();
    }
};

TEST_F(LoadNight, TheFirstLookMeasuresTheMinuteBeforeIt) {
    SetWindow(false);
    for (int minute = 0; minute < 30; ++minute) Step(100000000);  // a busy day, 1667 kB/s
    Step(60000);                                                  // a quiet last minute
    SetWindow(true);
    Step(60000);
    EXPECT_EQ(module.Mode, ModeShutdown) << fake.files.Content(kLogPath);
    EXPECT_EQ(LinesWith("[Traffic] 1 kB/s over 60 s").size(), 1u);
}

TEST_F(LoadNight, TrafficHoldsTheNightUpUntilTheNetworkIsQuiet) {
    SetWindow(true);
    Step(60000);
    Step(30000000);  // 500 kB/s
    EXPECT_EQ(module.Mode, ModeExtend);
    Step(30000000);
    Step(30000000);
    EXPECT_EQ(module.Mode, ModeExtend);
    EXPECT_EQ(module.idleMinutes, 0u);
    Step(6000);  // 0 kB/s: the extension's look finds nobody
    EXPECT_EQ(module.Mode, ModeShutdown) << fake.files.Content(kLogPath);
}

}  // namespace
