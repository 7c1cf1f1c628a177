// One PingHost exchange with a host that does not answer, at the default time-out of 1000 ms:
// the cost of a silent client. The host is the one named by VESPERA_BENCH_SILENT (bench/compare
// makes it in a network namespace); without it the benchmark is skipped.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "platform/linux/linux_platform.h"
#include "service/service_module.h"

namespace {

void BM_PingHostSilent(benchmark::State& state) {
    const char* host = std::getenv("VESPERA_BENCH_SILENT");
    if (host == nullptr || host[0] == '\0') {
        state.SkipWithError("VESPERA_BENCH_SILENT names no silent host");
        return;
    }
    LinuxPlatform platform;
    ServiceModule module(platform.os);
    module.settings.SocketTimeout = 1000;
    if (!module.OpenPingSocket()) {
        state.SkipWithError("no ICMP socket");
        return;
    }
    module.CheckHosts();  // with every slot empty: builds the fixed part of the request only
    int64_t answered = 0;
    for (auto _ : state) answered += module.PingHost(host);
    module.ClosePingSocket();
    if (answered != 0) state.SkipWithError("the silent host answered");
}

}  // namespace

BENCHMARK(BM_PingHostSilent)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);
