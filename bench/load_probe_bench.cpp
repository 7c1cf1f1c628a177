// The load probe's look as the service makes it (CheckLoad on the real counters: one reading and
// the span since the reading before), for TrafficKBps and for CpuPercent, beside its floors: one
// bare rtnetlink dump of the links' statistics, and one read of /proc/stat's first 512 bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/linux/linux_platform.h"
#include "service/service_module.h"

namespace {

void Look(benchmark::State& state, bool traffic) {
    LinuxPlatform platform;
    ServiceModule module(platform.os);  // no log open: the look alone is measured
    module.settings.CheckCycle = 5;
    (traffic ? module.settings.TrafficKBps : module.settings.CpuPercent) = traffic ? 10000000 : 99;
    module.SampleLoad();
    int64_t blind = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(module.CheckLoad());
        blind += module.loadSeen == ServiceModule::LoadSeen::Blind ? 1 : 0;
    }
    // Looks microseconds apart measure nothing (a span under a second): they count as use, at the
    // same cost as a look that measures, which the readings and the span's walk make.
    state.counters["unmeasured"] = static_cast<double>(blind);
}

void BM_LoadLookTraffic(benchmark::State& state) { Look(state, true); }
void BM_LoadLookCpu(benchmark::State& state) { Look(state, false); }

// One dump of the links' 64-bit statistics on a socket kept open, as the probe keeps its own,
// with nothing done to the answer but reading it to its end.
void BM_LoadFloorLinkDump(benchmark::State& state) {
    alignas(nlmsghdr) static char buffer[16 * 1024];
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    for (auto _ : state) {
        struct {
            nlmsghdr header;
            if_stats_msg stats;
        } request{};
        request.header.nlmsg_len = sizeof request;
        request.header.nlmsg_type = RTM_GETSTATS;
        request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        request.stats.filter_mask = IFLA_STATS_FILTER_BIT(IFLA_STATS_LINK_64);
        ::send(fd, &request, sizeof request, 0);
        bool done = false;
        while (!done) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            int length = static_cast<int>(got);
            for (auto* m = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(m, length);
                 m = NLMSG_NEXT(m, length))
                done = done || m->nlmsg_type == NLMSG_DONE || m->nlmsg_type == NLMSG_ERROR;
        }
    }
    ::close(fd);
}

void BM_LoadFloorProcStat(benchmark::State& state) {
    char text[512];
    for (auto _ : state) {
        const int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
        benchmark::DoNotOptimize(::read(fd, text, sizeof text));
        ::close(fd);
    }
}

BENCHMARK(BM_LoadLookTraffic);
BENCHMARK(BM_LoadLookCpu);
BENCHMARK(BM_LoadFloorLinkDump);
BENCHMARK(BM_LoadFloorProcStat);

}  // namespace
