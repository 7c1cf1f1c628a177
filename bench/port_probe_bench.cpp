// The port probe on this machine's (or this network namespace's) real connection table, beside
// its floor: CheckListenPorts with one listed port (VESPERA_BENCH_PORT, else 2222), through the
// kernel's socket diagnostics filtered by state and port, both families; and the floor, the
// same two dumps with the same filter sent on a bare netlink socket and read to their end
// without a look at what they hold. bench/compare_ports.py runs both with 10 and 1,000
// established connections made for them.
#include <benchmark/benchmark.h>

#include <linux/netlink.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/linux/linux_platform.h"
#include "service/service_module.h"

namespace {

uint16_t BenchPort() {
    const char* text = std::getenv("VESPERA_BENCH_PORT");
    return static_cast<uint16_t>(text != nullptr ? std::atoi(text) : 2222);
}

void BM_PortProbe(benchmark::State& state) {
    static LinuxPlatform native;
    ServiceModule module(native.os);
    module.settings.ListenPorts[0] = BenchPort();
    module.settings.ListenPortCount = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(module.CheckListenPorts());
        if (module.portBlind) state.SkipWithError("the connections cannot be listed");
    }
}
BENCHMARK(BM_PortProbe);

// The floor's request: the header, the question, a one-test filter "the local port is P".
struct FloorRequest {
    nlmsghdr header;
    uint8_t family, protocol, extensions, pad;
    uint32_t states;
    uint8_t id[48];
    uint16_t attributeLength, attributeType;
    uint8_t test[2];
    uint16_t testNo;
    uint16_t zero, port;
};

void BM_PortFloor(benchmark::State& state) {
    const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, 4 /* NETLINK_SOCK_DIAG */);
    if (fd < 0) {
        state.SkipWithError("no netlink socket");
        return;
    }
    static unsigned char buffer[32768];
    FloorRequest request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = 20;  // SOCK_DIAG_BY_FAMILY
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.protocol = IPPROTO_TCP;
    request.states = 1u << 1;  // established
    request.attributeLength = 4 + 8;
    request.attributeType = 1;  // INET_DIAG_REQ_BYTECODE
    request.test[0] = 11;       // INET_DIAG_BC_S_EQ
    request.test[1] = 8;
    request.testNo = 12;
    request.port = BenchPort();
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    uint32_t sequence = 0;
    for (auto _ : state) {
        for (const uint8_t family : {uint8_t{AF_INET}, uint8_t{AF_INET6}}) {
            request.family = family;
            request.header.nlmsg_seq = ++sequence;
            sendto(fd, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
                   sizeof kernel);
            for (bool done = false; !done;) {
                const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                size_t left = static_cast<size_t>(got);
                for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, left);
                     h = NLMSG_NEXT(h, left))
                    done = done || h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR;
            }
        }
    }
    close(fd);
}
BENCHMARK(BM_PortFloor);

}  // namespace
