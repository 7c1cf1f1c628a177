// CheckHosts on the real ICMP sockets, as the service calls it: one pass over 127.0.0.1, over the
// first 1, 10 or 50 of the silent hosts named by VESPERA_BENCH_SILENT_HOSTS, and over the 50
// answering hosts named by VESPERA_BENCH_ANSWERING_HOSTS (blank-separated addresses; bench/compare
// makes both sets in network namespaces of its own). Without a set its benchmarks are skipped.
// And the pass over a client that answers 1 ms late under a flood of echo replies, of other
// identifiers or of ours, in a network namespace the benchmark makes (root only). And the pass
// over a client behind a veth pair, with LinkProbe off and on, the client answering echo
// requests or its firewall dropping them (root only, nft).
// And the same questions as whole programs with their start, started and waited for by the same
// code: vespera_host_question (one CheckHosts pass, SocketTimeout 1000) beside `ping -c1 -W1`
// and `fping` with the same one-second deadline.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/whole_program.h"
#include "platform/linux/linux_platform.h"
#include "service/service_module.h"
#include "tests/integration/echo_flood.h"
#include "tests/integration/net_namespace.h"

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

// The hosts of a whole-program question: state.range(0) 0 is 127.0.0.1, 1 the first
// state.range(1) silent hosts, 2 the first state.range(1) answering hosts; empty when the set
// is too small.
std::vector<std::string> QuestionHosts(const benchmark::State& state) {
    const size_t count = static_cast<size_t>(state.range(1));
    if (state.range(0) == 0) return {"127.0.0.1"};
    std::vector<std::string> hosts = HostsFrom(state.range(0) == 1 ? "VESPERA_BENCH_SILENT_HOSTS"
                                                                   : "VESPERA_BENCH_ANSWERING_HOSTS");
    if (hosts.size() < count) return {};
    hosts.resize(count);
    return hosts;
}

// Runs `argv` (the hosts appended) once an iteration; each run must answer 0 when the hosts
// answer, 1 when they are silent.
void WholeQuestion(benchmark::State& state, std::vector<std::string> argv) {
    const std::vector<std::string> hosts = QuestionHosts(state);
    if (hosts.empty()) {
        state.SkipWithError("too few hosts named in VESPERA_BENCH_*_HOSTS");
        return;
    }
    argv.insert(argv.end(), hosts.begin(), hosts.end());
    const int expected = state.range(0) == 1 ? 1 : 0;
    int64_t wrong = 0;
    for (auto _ : state) wrong += ExitCodeOfQuietRun(argv) != expected;
    state.counters["hosts"] = static_cast<double>(hosts.size());
    if (wrong != 0) state.SkipWithError("a run did not answer what the hosts do");
}

void BM_HostQuestionProgram(benchmark::State& state) {
    WholeQuestion(state, {BesideThisProgram("vespera_host_question"),
                          std::to_string(kSocketTimeoutMs)});
}
void BM_PingProgram(benchmark::State& state) {
    WholeQuestion(state, {"ping", "-q", "-n", "-c1", "-W1"});
}
void BM_FpingProgram(benchmark::State& state) {
    WholeQuestion(state, {"fping", "-q", "-r0", "-t" + std::to_string(kSocketTimeoutMs), "-i1"});
}

// The calling thread inside `ns` for its lifetime, back in its own network afterwards.
class InNamespace {
public:
    explicit InNamespace(const NetNamespace& ns) {
        own_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int fd = open(("/run/netns/" + ns.name).c_str(), O_RDONLY | O_CLOEXEC);
        entered_ = own_ >= 0 && fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
        if (fd >= 0) close(fd);
    }
    ~InNamespace() {
        if (entered_) setns(own_, CLONE_NEWNET);
        if (own_ >= 0) close(own_);
    }
    InNamespace(const InNamespace&) = delete;
    InNamespace& operator=(const InNamespace&) = delete;
    bool Entered() const { return entered_; }

private:
    int own_ = -1;
    bool entered_ = false;
};

constexpr int kFloodThreads = 6;

// state.range(0): 0 a flood of other identifiers, 1 of ours. Every pass must count as use: the
// client seen, or replies left unread; "seen" is the share of passes that saw the client.
void BM_HostPassUnderFlood(benchmark::State& state) {
    if (!IsRoot()) {
        state.SkipWithError("needs root for a network namespace");
        return;
    }
    NetNamespace ns("bench-flood");
    if (!ns.created || !ns.Sysctl("net.ipv4.icmp_echo_ignore_all=1")) {
        state.SkipWithError("no network namespace");
        return;
    }
    InNamespace inside(ns);
    if (!inside.Entered()) {
        state.SkipWithError("could not enter the network namespace");
        return;
    }
    LinuxPlatform platform;
    ServiceModule module(platform.os);
    module.settings.SocketTimeout = kSocketTimeoutMs;
    std::snprintf(module.settings.HostName[0], kNameSize, "127.0.0.1");
    SlowClient client(1);
    if (!client.Ok() || !module.OpenPingSocket()) {
        state.SkipWithError("no ICMP socket");
        return;
    }
    const bool ours = state.range(0) != 0;
    const uint16_t identifier = static_cast<uint16_t>(platform.os.runtime.GetCurrentProcessId());
    EchoFlood flood(kFloodThreads, ours ? identifier : EchoFlood::kAnyIdentifier, 600000);
    int64_t wrong = 0;
    int64_t passes = 0;
    int64_t seen = 0;
    for (auto _ : state) {
        wrong += !module.CheckHosts();
        seen += module.hostLook == HostLook::Looked;
        ++passes;
    }
    flood.Stop();
    module.ClosePingSocket();
    state.counters["seen"] = passes != 0 ? static_cast<double>(seen) / passes : 0.0;
    state.counters["flood_per_s"] =
        benchmark::Counter(static_cast<double>(flood.Sent()), benchmark::Counter::kIsRate);
    if (wrong != 0) state.SkipWithError("a pass under the flood called the client off");
}

// The probe's side of a veth pair to a client at 198.18.0.2 in a namespace of its own.
struct LinkedClient {
    LinkedClient() : probe("bench-lprobe"), client("bench-lclient") {
        ready = probe.created && client.created &&
                probe.Ip({"link", "add", "vp0", "type", "veth", "peer", "name", "vc0", "netns",
                          client.name}) &&
                probe.Ip({"addr", "add", "198.18.0.1/24", "dev", "vp0"}) &&
                client.Ip({"addr", "add", "198.18.0.2/24", "dev", "vc0"}) &&
                probe.Ip({"link", "set", "vp0", "up"}) && client.Ip({"link", "set", "vc0", "up"});
    }
    bool DropEchoRequests() const {
        const std::string ns = client.name;
        return RunQuietly({"ip", "netns", "exec", ns, "nft", "add", "table", "inet", "vsp"}) &&
               RunQuietly({"ip", "netns", "exec", ns, "nft", "add", "chain", "inet", "vsp", "in",
                           "{", "type", "filter", "hook", "input", "priority", "0", ";", "}"}) &&
               RunQuietly({"ip", "netns", "exec", ns, "nft", "add", "rule", "inet", "vsp", "in",
                           "icmp", "type", "echo-request", "drop"});
    }
    NetNamespace probe;
    NetNamespace client;
    bool ready = false;
};

// state.range(0): LinkProbe; state.range(1): 1 when the client drops echo requests. Every pass
// must find the client, but the one over a dropping client without LinkProbe, which never does.
void BM_LinkPass(benchmark::State& state) {
    if (!IsRoot()) {
        state.SkipWithError("needs root for network namespaces");
        return;
    }
    const bool linkProbe = state.range(0) != 0;
    const bool drops = state.range(1) != 0;
    LinkedClient net;
    if (!net.ready || (drops && !net.DropEchoRequests())) {
        state.SkipWithError("no network namespaces");
        return;
    }
    InNamespace inside(net.probe);
    if (!inside.Entered()) {
        state.SkipWithError("could not enter the network namespace");
        return;
    }
    LinuxPlatform platform;
    ServiceModule module(platform.os);
    module.settings.SocketTimeout = kSocketTimeoutMs;
    module.settings.LinkProbe = linkProbe ? 1 : 0;
    std::snprintf(module.settings.HostName[0], kNameSize, "198.18.0.2");
    if (!module.OpenPingSocket()) {
        state.SkipWithError("no ICMP socket");
        return;
    }
    const bool finds = !drops || linkProbe;
    int64_t wrong = 0;
    for (auto _ : state) wrong += module.CheckHosts() != finds;
    module.ClosePingSocket();
    if (wrong != 0) state.SkipWithError("a pass did not find what the client does");
}

}  // namespace

// As many passes a run as fill the minimum time: one for a pass that waits out its time-out.
BENCHMARK(BM_LinkPass)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HostPassUnderFlood)
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostPassLoopback)->UseRealTime();
BENCHMARK(BM_HostPassSilent)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->UseRealTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostPassAnswering)->Arg(50)->UseRealTime()->Unit(benchmark::kMicrosecond);
// The whole programs: 127.0.0.1; the silent hosts, 1, 10 and 50; the 50 answering hosts. ping
// asks one host, so it is timed on the first two.
void WholeProgramHosts(benchmark::internal::Benchmark* b) {
    b->Args({0, 1})->Args({1, 1})->Args({1, 10})->Args({1, 50})->Args({2, 50});
    b->UseRealTime()->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_HostQuestionProgram)->Apply(WholeProgramHosts);
BENCHMARK(BM_FpingProgram)->Apply(WholeProgramHosts);
BENCHMARK(BM_PingProgram)->Args({0, 1})->Args({1, 1})->UseRealTime()->Unit(benchmark::kMicrosecond);
