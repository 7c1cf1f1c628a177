// LogPrintf: one formatted, time-stamped line appended to the real log file beside this program
// (flushed per line, rotated past its size limit like the service's own log).
#include <benchmark/benchmark.h>

#include "platform/linux/linux_platform.h"
#include "service/service_module.h"

namespace {

void BM_LogPrintf(benchmark::State& state) {
    LinuxPlatform platform;
    ServiceModule module(platform.os);
    module.OpenLog(DBG);
    uint32_t lap = 0;
    for (auto _ : state) {
        ++lap;
        module.VLOG(DBG, "     LapTime=[%3d,%3d,%2d] --- Mode=[%d]\n", lap, 0u, 0u, ModeStandby);
    }
    module.CloseLog();
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_LogPrintf);
