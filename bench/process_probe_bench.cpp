// The process scan over this machine's real process list, beside the costs it is held to: the
// scan of CheckProcesses (CheckListedProcesses, without the shutdown-lock question measured on
// its own below) with a hit (the running program that VESPERA_BENCH_HIT names, the one the peers
// look for too, else this benchmark's own executable) and with a miss (every process examined by
// every name it goes by), each as a repeated scan (the start names kept from the scans before
// it, each process read again every 8th scan) and as a scan afresh (every process read anew, as
// before a power off); the scan that compares executables only, by the earlier way of opening
// each process's /proc directory to read its exe link; and the floor, one readlink of <pid>/exe
// by path under /proc per process and nothing else.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/linux/linux_platform.h"
#include "service/service_module.h"

namespace {

constexpr char kMissName[] = "no-such-program.exe";

// The lower-cased program name to find, cut to a ProcName slot.
void HitName(char* slot) {
    char path[4096];
    const char* named = std::getenv("VESPERA_BENCH_HIT");
    if (named != nullptr && named[0] != '\0') {
        std::snprintf(path, sizeof path, "%s", named);
    } else {
        const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        path[length > 0 ? length : 0] = '\0';
    }
    const char* slash = std::strrchr(path, '/');
    const char* base = slash != nullptr ? slash + 1 : path;
    const size_t cut = std::min<size_t>(std::strlen(base), kNameSize - 1);
    std::memcpy(slot, base, cut);
    slot[cut] = '\0';
    for (char* c = slot; *c != '\0'; ++c)
        if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
}

std::vector<uint32_t> ProcessIds(LinuxProcesses& processes) {
    std::vector<uint32_t> ids(1u << 16);
    uint32_t bytes = 0;
    processes.EnumProcesses(ids.data(), static_cast<uint32_t>(ids.size() * 4), bytes);
    ids.resize(bytes / 4);
    return ids;
}

void Probe(benchmark::State& state, bool hit, ProcessScan scan) {
    LinuxPlatform platform;
    ServiceModule module(platform.os);  // no log open: the scan alone is measured
    if (hit)
        HitName(module.settings.ProcName[0]);
    else
        std::snprintf(module.settings.ProcName[0], kNameSize, "%s", kMissName);
    module.settings.ProcNameCount = 1;
    // A repeated scan follows the scans before it: the first, which reads every process, is
    // the scan afresh measured on its own.
    bool found = module.CheckListedProcesses(scan);
    for (auto _ : state) {
        found = module.CheckListedProcesses(scan);
        benchmark::DoNotOptimize(found);
    }
    state.counters["processes"] = static_cast<double>(ProcessIds(platform.processes).size());
    if (found != hit) state.SkipWithError("the probe's answer is not the expected one");
}

void BM_ProcessScanHit(benchmark::State& state) { Probe(state, true, ProcessScan::Repeated); }
void BM_ProcessScanMiss(benchmark::State& state) { Probe(state, false, ProcessScan::Repeated); }
void BM_ProcessScanHitAfresh(benchmark::State& state) { Probe(state, true, ProcessScan::Afresh); }
void BM_ProcessScanMissAfresh(benchmark::State& state) { Probe(state, false, ProcessScan::Afresh); }

// What CheckProcesses asks besides the scan when it finds no program: the shutdown locks of
// logind, through busctl (a program started for each question).
void BM_ShutdownLockQuery(benchmark::State& state) {
    // Asked also on a machine not booted with systemd, where the service would not ask at all.
    setenv("VESPERA_SYSTEMD_RUNTIME", "/", 1);
    LinuxPlatform platform;
    for (auto _ : state) {
        ShutdownLock lock;
        benchmark::DoNotOptimize(platform.os.power.QueryShutdownLock(lock));
    }
}

// The executables-only scan as the service made it before: the process list, then per process
// its /proc directory opened, its exe link read there, the directory closed, and the base name
// compared with the one slot.
void BM_ExecutablesOnlyScanMiss(benchmark::State& state) {
    LinuxProcesses processes;
    std::vector<uint32_t> ids(1u << 16);
    int64_t matched = 0;
    for (auto _ : state) {
        uint32_t bytes = 0;
        processes.EnumProcesses(ids.data(), static_cast<uint32_t>(ids.size() * 4), bytes);
        for (uint32_t i = 0; i < bytes / 4; ++i) {
            char path[32];
            std::snprintf(path, sizeof path, "/proc/%u", ids[i]);
            const int dir = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir < 0) continue;
            char exe[4096];
            const ssize_t length = readlinkat(dir, "exe", exe, sizeof exe - 1);
            close(dir);
            if (length <= 0) continue;
            exe[length] = '\0';
            const char* slash = std::strrchr(exe, '/');
            matched += std::strcmp(slash != nullptr ? slash + 1 : exe, kMissName) == 0;
        }
    }
    state.counters["processes"] = static_cast<double>(ProcessIds(processes).size());
    if (matched != 0) state.SkipWithError("a process has the name that none should have");
}

// The floor: the process list and one readlink of /proc/<pid>/exe by path per process.
// The path is taken relative to an open /proc, the cheaper form that the probe uses too.
void BM_ReadlinkFloor(benchmark::State& state) {
    LinuxProcesses processes;
    std::vector<uint32_t> ids(1u << 16);
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (auto _ : state) {
        uint32_t bytes = 0;
        processes.EnumProcesses(ids.data(), static_cast<uint32_t>(ids.size() * 4), bytes);
        for (uint32_t i = 0; i < bytes / 4; ++i) {
            char path[32];
            std::snprintf(path, sizeof path, "%u/exe", ids[i]);
            char exe[4096];
            benchmark::DoNotOptimize(readlinkat(proc, path, exe, sizeof exe));
        }
    }
    close(proc);
    state.counters["processes"] = static_cast<double>(ProcessIds(processes).size());
}

}  // namespace

BENCHMARK(BM_ProcessScanHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessScanMiss)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessScanHitAfresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessScanMissAfresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShutdownLockQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExecutablesOnlyScanMiss)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadlinkFloor)->Unit(benchmark::kMicrosecond);
