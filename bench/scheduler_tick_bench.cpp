// One scheduler step without probes: standby outside the shutdown window, so the step reads the
// clock, tests the window and writes its mode line. With the log off, and with every level going
// to a stream that drops the bytes.
#include <benchmark/benchmark.h>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

// A log stream that takes every line and keeps none, so the step's cost is not a growing file.
class DroppingFiles : public FakeFiles {
public:
    size_t Write(Handle, const char*, size_t length) override {
        bytes += length;
        return length;
    }
    int64_t Tell(Handle) override { return 0; }
    int64_t FileSize(const char*) override { return 0; }
    size_t bytes = 0;
};

void StepOutsideTheWindow(benchmark::State& state, bool logged) {
    FakePlatform fake;
    DroppingFiles files;
    Platform os = fake.os;
    Platform withDroppingFiles{os.clock,     os.runtime,    os.profile,  files,      os.registry,
                               os.services,  os.dispatcher, os.eventLog, os.console, os.power,
                               os.processes, os.icmp,       os.messages, os.strings, os.text,
                               os.dialogs,   os.com,        os.loadCounters, os.instance};
    ServiceModule module(withDroppingFiles);
    module.settings.ShutdownTrigger = TriggerTime;
    module.settings.ShutdownTime = 2300;
    module.settings.ShutdownEndTime = 2303;
    fake.clock.Set(2026, 12, 22, 12, 0);
    if (logged) module.OpenLog(-1);
    for (auto _ : state) {
        module.SchedulerTick();
        benchmark::DoNotOptimize(module.lapMinutes);
    }
    if (module.Mode != ModeStandby) state.SkipWithError("the step left standby");
    state.counters["logBytesPerStep"] =
        benchmark::Counter(static_cast<double>(files.bytes), benchmark::Counter::kAvgIterations);
}

void BM_SchedulerTickLogOff(benchmark::State& state) { StepOutsideTheWindow(state, false); }
void BM_SchedulerTickLogAllLevels(benchmark::State& state) { StepOutsideTheWindow(state, true); }

BENCHMARK(BM_SchedulerTickLogOff);
BENCHMARK(BM_SchedulerTickLogAllLevels);

}  // namespace
