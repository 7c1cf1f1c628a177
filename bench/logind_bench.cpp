// logind's questions against a stand-in logind on a bus of the benchmark's own (the test's
// private dbus-daemon), side by side in one run: the shutdown-lock question on the run's sd-bus
// connection against the busctl start it replaced, and the users' sessions (10 of them, all
// idle, so every one is read) through sd-bus against autosuspend's LogindSessionsIdle check
// driven in-process (bench/compare_peers.py --logind: one run, the mean of as many checks as
// fill half a second, taken as the time of the repetition's one iteration).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/stand_in_logind.h"
#include "platform/linux/inhibitors.h"
#include "platform/linux/run_program.h"
#include "platform/linux/user_sessions.h"

namespace {

constexpr int kSessions = kStandInSessions;
FakeLogindBus& Logind() { return StandInLogind(); }

void BM_LogindLocksSdBus(benchmark::State& state) {
    Logind();
    for (auto _ : state) {
        ShutdownLock lock;
        if (QueryLogindShutdownLock(lock) != LockQuery::None) state.SkipWithError("not None");
    }
}

void BM_LogindLocksBusctl(benchmark::State& state) {
    Logind();
    const char* const argv[] = {"busctl",    "--timeout=5",  "call",           kLogindService,
                                kLogindPath, kLogindManager, "ListInhibitors", nullptr};
    for (auto _ : state) {
        std::string answer;
        if (!Succeeded(RunProgramOutput(argv, answer, 256 * 1024, kQueryLimitMs)))
            state.SkipWithError("busctl failed");
        benchmark::DoNotOptimize(answer);
    }
}

struct Count final : SessionVisitor {
    bool Visit(const UserSession& s) override { return ++seen, s.idleKnown; }
    int seen = 0;
};

void BM_LogindSessionsSdBus(benchmark::State& state) {
    Logind();
    LinuxUserSessions sessions;
    for (auto _ : state) {
        Count count;
        if (sessions.VisitSessions(count) != 0 || count.seen != kSessions)
            state.SkipWithError("the sessions were not all read");
    }
}

// autosuspend's check in its own interpreter, one run timed there (bench/timing.py); its mean
// is the time of this repetition's one iteration, so that --benchmark_repetitions makes the
// runs as it does for Vespera's side.
void BM_LogindSessionsAutosuspend(benchmark::State& state) {
    Logind();
    const char* source = std::getenv("VESPERA_SOURCE_DIR");
    const std::string dir = source != nullptr ? source : ".";
    const std::string out = "/tmp/vespera-logind-peers." + std::to_string(getpid()) + ".json";
    const std::string command = "python3 " + dir + "/bench/compare_peers.py --logind" +
                                " --out " + out + " > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        state.SkipWithError("autosuspend's check did not run (autosuspend, python3-dbus)");
        return;
    }
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    unlink(out.c_str());
    const std::string json = text.str();
    const double ms = std::atof(json.c_str());
    for (auto _ : state) state.SetIterationTime(ms / 1000.0);
}

}  // namespace

BENCHMARK(BM_LogindLocksSdBus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogindLocksBusctl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogindSessionsSdBus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogindSessionsAutosuspend)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(1);
