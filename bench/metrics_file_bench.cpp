// The metrics file's cost to a step: the step's check when no figure changed (the figures
// gathered, the next window found, the comparison), the text composed, and the file replaced on
// a real file system (write, fsync, rename).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/linux/files.h"
#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

void StandbyModule(ServiceModule& module, FakePlatform& fake) {
    module.settings.ShutdownTrigger = TriggerTime;
    module.settings.ShutdownTime = 2300;
    module.settings.ShutdownEndTime = 2303;
    std::snprintf(module.settings.MetricsFile, sizeof module.settings.MetricsFile, "%s",
                  "/m/vespera.prom");
    fake.clock.Set(2026, 12, 22, 12, 0);
}

// Standby, the window ten hours away: the figures are the same at every call, so nothing is
// composed or written after the first.
void BM_MetricsUnchangedStep(benchmark::State& state) {
    FakePlatform fake;
    ServiceModule module(fake.os);
    StandbyModule(module, fake);
    module.WriteMetrics(fake.clock.MonotonicMs());
    for (auto _ : state) module.WriteMetrics(fake.clock.MonotonicMs());
    if (fake.files.replaces != 1) state.SkipWithError("the unchanged figures were written again");
}
BENCHMARK(BM_MetricsUnchangedStep);

void BM_MetricsCompose(benchmark::State& state) {
    MetricsFigures figures;
    figures.mode = ModeExtend;
    char text[kMetricsTextSize];
    for (auto _ : state) {
        ++figures.requests;
        benchmark::DoNotOptimize(ComposeMetricsText(figures, kVersionText, text, sizeof text));
    }
}
BENCHMARK(BM_MetricsCompose);

void BM_MetricsReplaceWhole(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "vespera-bench-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) {
        state.SkipWithError("no scratch directory");
        return;
    }
    const std::string path = dir + "/vespera.prom";
    MetricsFigures figures;
    char text[kMetricsTextSize];
    const size_t length = ComposeMetricsText(figures, kVersionText, text, sizeof text);
    LinuxFiles files;
    for (auto _ : state) benchmark::DoNotOptimize(files.ReplaceWhole(path.c_str(), text, length));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_MetricsReplaceWhole)->UseRealTime();

}  // namespace
