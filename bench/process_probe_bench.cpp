// One CheckProcesses over this machine's real process list: a hit (this benchmark's own
// executable, wherever it stands in the list) and a miss (every process examined).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/linux/linux_platform.h"
#include "service/service_module.h"

namespace {

// The lower-cased base name of this process's executable, cut to a ProcName slot.
void OwnName(char* slot) {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    path[length > 0 ? length : 0] = '\0';
    const char* slash = std::strrchr(path, '/');
    const char* base = slash != nullptr ? slash + 1 : path;
    const size_t cut = std::min<size_t>(std::strlen(base), kNameSize - 1);
    std::memcpy(slot, base, cut);
    slot[cut] = '\0';
    for (char* c = slot; *c != '\0'; ++c)
        if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
}

void Probe(benchmark::State& state, bool hit) {
    LinuxPlatform platform;
    ServiceModule module(platform.os);  // no log open: the scan alone is measured
    if (hit) OwnName(module.settings.ProcName[0]);
    else std::snprintf(module.settings.ProcName[0], kNameSize, "no-such-program.exe");
    module.settings.ProcNameCount = 1;
    bool found = false;
    for (auto _ : state) {
        found = module.CheckProcesses();
        benchmark::DoNotOptimize(found);
    }
    uint32_t bytes = 0;
    std::vector<uint32_t> ids(1u << 16);
    platform.processes.EnumProcesses(ids.data(), static_cast<uint32_t>(ids.size() * 4), bytes);
    state.counters["processes"] = bytes / 4;
    if (found != hit) state.SkipWithError("the probe's answer is not the expected one");
}

void BM_CheckProcessesHit(benchmark::State& state) { Probe(state, true); }
void BM_CheckProcessesMiss(benchmark::State& state) { Probe(state, false); }

}  // namespace

BENCHMARK(BM_CheckProcessesHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckProcessesMiss)->Unit(benchmark::kMicrosecond);
