// The load probe on the real counters: traffic through a veth pair, in network namespaces that
// the test makes, above and below TrafficKBps; processors kept busy by the test, and left to
// themselves (as busy as the machine's other work makes them), against CpuPercent, with the kernel's per-processor lines as the oracle.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/load_counters.h"
#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/integration/net_namespace.h"

namespace {

struct RealLoad {
    RealLoad() { module.OpenLog(DBG); }
    FakePlatform fake;
    LinuxLoadCounters counters;
    Platform os{fake.clock,    fake.runtime,  fake.profile,   fake.files,    fake.registry,
                fake.services, fake.dispatcher, fake.eventLog, fake.console,  fake.power,
                fake.processes, fake.icmp,     fake.messages,  fake.strings,  fake.text,
                fake.dialogs,  fake.com,       counters,       /*instance=*/1};
    ServiceModule module{os};
};

// Sends `count` datagrams of 1400 bytes to the discard port of `to`, spread over `ms`.
void SendUdp(const char* to, int count, int ms) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(9);
    inet_pton(AF_INET, to, &peer.sin_addr);
    const std::vector<char> payload(1400, 'x');
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&peer),
               sizeof peer);
        std::this_thread::sleep_until(start + std::chrono::milliseconds(ms) * (i + 1) / count);
    }
    close(fd);
}

TEST(LoadCounters, TrafficThroughAVethPairAgainstTrafficKBps) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for network namespaces";
    VethPair net(1);
    ASSERT_TRUE(net.ready);
    // Nothing but the test's own datagrams crosses the pair.
    ASSERT_TRUE(net.probe.Sysctl("net.ipv6.conf.all.disable_ipv6=1"));
    ASSERT_TRUE(net.hosts.Sysctl("net.ipv6.conf.all.disable_ipv6=1"));
    struct Case {
        int datagrams;
        bool inUse;
    };
    // Over 1.5 s: 2000 datagrams are some 1900 kB/s, 20 some 19 kB/s; the limit is 500.
    for (const Case c : {Case{2000, true}, Case{20, false}}) {
        ASSERT_TRUE(net.probe.Run([&] {
            RealLoad l;
            l.module.settings.TrafficKBps = 500;
            l.module.SampleLoad();
            SendUdp(VethPair::HostAddress(0).c_str(), c.datagrams, 1500);
            EXPECT_EQ(l.module.CheckLoad(), c.inUse ? UseCause::Traffic : UseCause::None)
                << c.datagrams << " datagrams: " << l.module.lastTrafficKBps << " kB/s";
            // Each datagram went out whole: the kB/s cover what was sent, and not twice over.
            const uint64_t sentBytes = uint64_t{1400 + 28 + 14} * c.datagrams;
            EXPECT_GE(l.module.lastTrafficKBps * 2000, sentBytes) << c.datagrams;
            EXPECT_LE(l.module.lastTrafficKBps * 1000, sentBytes * 2 + 10000) << c.datagrams;
        }));
    }
}

// The busy share since `before` by the kernel's per-processor lines ("cpuN ..."), summed.
struct PerCpuTimes {
    uint64_t busy = 0, total = 0;
    static PerCpuTimes Now() {
        PerCpuTimes sum;
        std::ifstream stat("/proc/stat");
        for (std::string line; std::getline(stat, line);) {
            if (line.rfind("cpu", 0) != 0 || line.size() < 4 || line[3] == ' ') continue;
            std::istringstream fields(line.substr(line.find(' ')));
            uint64_t v[8] = {};
            for (uint64_t& f : v) fields >> f;
            uint64_t total = 0;
            for (const uint64_t f : v) total += f;
            sum.total += total;
            sum.busy += total - v[3] - v[4] - v[7];
        }
        return sum;
    }
};

TEST(LoadCounters, BusyAndIdleProcessorsAgainstCpuPercent) {
    const unsigned processors = std::thread::hardware_concurrency();
    struct Case {
        bool spin;
        int32_t limit;
    };
    for (const Case c : {Case{true, 80}, Case{false, 99}}) {
        RealLoad l;
        l.module.settings.CpuPercent = c.limit;
        const PerCpuTimes before = PerCpuTimes::Now();
        l.module.SampleLoad();
        std::atomic<bool> stop{false};
        std::vector<std::thread> spinners;
        for (unsigned i = 0; c.spin && i < processors; ++i)
            spinners.emplace_back([&] {
                while (!stop.load(std::memory_order_relaxed)) {
                }
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        stop = true;
        for (std::thread& t : spinners) t.join();
        const UseCause cause = l.module.CheckLoad();
        const PerCpuTimes after = PerCpuTimes::Now();
        const double share = 100.0 * static_cast<double>(after.busy - before.busy) /
                             static_cast<double>(after.total - before.total);
        // The oracle decides as the probe must, where the two readings' few milliseconds apart
        // cannot tip the balance (other work on the machine may keep it near any limit); the
        // spinning processors are busy whatever else the machine does.
        if (share > c.limit + 2.0 || share < c.limit - 2.0) {
            EXPECT_EQ(cause, share > c.limit ? UseCause::Cpu : UseCause::None)
                << "oracle " << share << "%, probe " << l.module.lastCpuPercent << "%";
        }
        if (c.spin) {
            EXPECT_EQ(cause, UseCause::Cpu) << "oracle " << share << "%";
        }
        EXPECT_NEAR(static_cast<double>(l.module.lastCpuPercent), share, 3.0);
    }
}

TEST(LoadCounters, TheFirstLineOfProcStatIsRead) {
    ProcessorTimes times;
    ASSERT_TRUE(ParseProcStatCpu("cpu  100 5 50 800 20 3 2 10 7 1\ncpu0 1 2 3\n", times));
    EXPECT_EQ(times.total, 100u + 5 + 50 + 800 + 20 + 3 + 2 + 10);  // guest is in user already
    EXPECT_EQ(times.busy, 100u + 5 + 50 + 3 + 2);                   // not idle, iowait, steal
    EXPECT_FALSE(ParseProcStatCpu("cpu0 1 2 3 4\n", times));
    EXPECT_FALSE(ParseProcStatCpu("cpu  1 2\n", times));
}

}  // namespace
