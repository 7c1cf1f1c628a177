// CheckHosts on the real ICMP sockets, as the service calls it: one pass over 127.0.0.1, over the
// first 1, 10 or 50 of the silent hosts named by VESPERA_BENCH_SILENT_HOSTS, and over the 50
// answering hosts named by VESPERA_BENCH_ANSWERING_HOSTS (blank-separated addresses; bench/compare
// makes both sets in network namespaces of its own). Without a set its benchmarks are skipped.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/linux_platform.h"
#include "service/service_module.h"

namespace {

constexpr int32_t kSocketTimeoutMs = 1000;

std::vector<std::string> HostsFrom(const char* variable) {
    std::vector<std::string> hosts;
    const char* text = std::getenv(variable);
    std::istringstream words(text != nullptr ? text : "");
    for (std::string host; words >> host;) hosts.push_back(host);
    return hosts;
}

// Passes of CheckHosts over `hosts` in slots 0, 1, ...; `answers` is what every pass must find.
void Pass(benchmark::State& state, const std::vector<std::string>& hosts, bool answers) {
    LinuxPlatform platform;
    ServiceModule module(platform.os);  // no log open: the pass alone is measured
    module.settings.SocketTimeout = kSocketTimeoutMs;
    for (size_t i = 0; i < hosts.size() && i < size_t{kHostSlots}; ++i)
        std::snprintf(module.settings.HostName[i], kNameSize, "%s", hosts[i].c_str());
    if (!module.OpenPingSocket()) {
        state.SkipWithError("no ICMP socket");
        return;
    }
    int64_t wrong = 0;
    for (auto _ : state) wrong += module.CheckHosts() != answers;
    module.ClosePingSocket();
    state.counters["hosts"] = static_cast<double>(hosts.size());
    state.counters["timeout_ms"] = kSocketTimeoutMs;
    if (wrong != 0) state.SkipWithError("a pass did not find what the hosts do");
}

void BM_HostPassLoopback(benchmark::State& state) { Pass(state, {"127.0.0.1"}, true); }

void BM_HostPassSilent(benchmark::State& state) {
    std::vector<std::string> hosts = HostsFrom("VESPERA_BENCH_SILENT_HOSTS");
    const size_t count = static_cast<size_t>(state.range(0));
    if (hosts.size() < count) {
        state.SkipWithError("VESPERA_BENCH_SILENT_HOSTS names too few silent hosts");
        return;
    }
    hosts.resize(count);
    Pass(state, hosts, false);
}

void BM_HostPassAnswering(benchmark::State& state) {
    std::vector<std::string> hosts = HostsFrom("VESPERA_BENCH_ANSWERING_HOSTS");
    const size_t count = static_cast<size_t>(state.range(0));
    if (hosts.size() < count) {
        state.SkipWithError("VESPERA_BENCH_ANSWERING_HOSTS names too few answering hosts");
        return;
    }
    hosts.resize(count);
    Pass(state, hosts, true);
}

}  // namespace

BENCHMARK(BM_HostPassLoopback)->UseRealTime();
BENCHMARK(BM_HostPassSilent)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->UseRealTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostPassAnswering)->Arg(50)->UseRealTime()->Unit(benchmark::kMicrosecond);
