// The host probe on the real ICMP socket: one exchange with 127.0.0.1, and a pass over several
// silent hosts in test namespaces (root only; skipped otherwise).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "service/service_module.h"
#include "tests/integration/net_namespace.h"
#include "tests/integration/probe_test_platform.h"

namespace {

// Times ServiceModule's host checks by the wall clock in two benchmarks. Both open the ping socket
// before the timed loop and close it after, so that setup stays out of the figure. The loopback
// one runs one CheckHosts pass first and then times PingHost alone; the silent one times whole
// CheckHosts passes inside the probe namespace of a veth pair.
constexpr int kSilentHosts = 4;
constexpr int32_t kSilentTimeoutMs = 200;

void BM_PingHostLoopback(benchmark::State& state) {
    ProbeTestPlatform p;
    p.icmp.record = false;
    ServiceModule m(p.os);
    m.settings.SocketTimeout = 1000;
    if (!m.OpenPingSocket()) {
        state.SkipWithError("no ICMP socket (needs root or ping_group_range)");
        return;
    }
    // CheckHosts builds the fixed part of the request that every PingHost restamps.
    std::snprintf(m.settings.HostName[0], kNameSize, "127.0.0.1");
    if (!m.CheckHosts()) {
        state.SkipWithError("127.0.0.1 did not answer");
        return;
    }
    int64_t answered = 0;
    for (auto _ : state) answered += m.PingHost("127.0.0.1");
    m.ClosePingSocket();
    // kAvgIterations divides the total by the iterations: 1 means each timed exchange was
    // answered, 0.5 that half were.
    state.counters["answered"] = benchmark::Counter(static_cast<double>(answered),
                                                    benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PingHostLoopback)->UseRealTime();

void BM_CheckHostsSilentPass(benchmark::State& state) {
    if (!IsRoot()) {
        state.SkipWithError("needs root for network namespaces");
        return;
    }
    VethPair net(kSilentHosts);
    if (!net.ready || !net.Silence()) {
        state.SkipWithError("could not build the test namespaces");
        return;
    }
    // A socket stays in the network namespace its thread was in at creation, so the ping socket
    // has to be opened inside this call to reach the silent hosts.
    bool entered = net.probe.Run([&] {
        ProbeTestPlatform p;
        p.icmp.record = false;
        ServiceModule m(p.os);
        m.settings.SocketTimeout = kSilentTimeoutMs;
        // The four addresses go to slots 0, 3, 6 and 9, leaving gaps the pass has to step over.
        for (int i = 0; i < kSilentHosts; ++i)
            std::snprintf(m.settings.HostName[i * 3], kNameSize, "%s",
                          VethPair::HostAddress(i).c_str());
        if (!m.OpenPingSocket()) {
            state.SkipWithError("no ICMP socket");
            return;
        }
        for (auto _ : state) benchmark::DoNotOptimize(m.CheckHosts());
        m.ClosePingSocket();
        state.counters["hosts"] = kSilentHosts;
        state.counters["timeout_ms"] = kSilentTimeoutMs;
    });
    if (!entered) state.SkipWithError("could not enter the probe namespace");
}
BENCHMARK(BM_CheckHostsSilentPass)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
