// The port probe on the kernel's real connection table, inside network namespaces the tests
// make: a host behind a veth pair connects to a port of the probe's namespace over IPv4, IPv6
// and a dual-stack listener (an IPv4 peer of an IPv6 socket); the probe's own namespace connects
// to itself over loopback and over its own interface address. Only another host's connection to
// a listed port counts. Needs root for the namespaces.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/own_address.h"
#include "probes/peer_text.h"
#include "service/service_module.h"
#include "tests/integration/net_namespace.h"
#include "tests/integration/probe_test_platform.h"
#include "tests/unit/log_lines.h"

namespace {

// Sets up real TCP connections between two network namespaces and checks which of them the probe
// counts as another host's. Each test builds a Link, opens listeners and clients inside its
// namespaces, accepts every connection so that both ends stay open, and then asks from inside the
// probe's namespace. Two tests ask through ServiceModule::CheckProcesses, two ask LinuxTcpSessions
// directly. The descriptors collect in a Sockets object declared after the Link, so they close
// before the namespaces' owner is destroyed.
const char kProbeAddress6[] = "2001:db8:18::1";
const char kHostAddress6[] = "2001:db8:18::2";

// Where a listener listens.
enum class Listen { V4, V6Only, DualStack };

// The sockets a test opened, closed when it ends.
struct Sockets {
    ~Sockets() {
        for (int fd : fds) close(fd);
    }
    std::vector<int> fds;
};

// Tries the text as IPv4 first, then as IPv6, and lets the one that parses decide the family and
// length. `out` starts zeroed, so the IPv6 scope stays 0. On text that is neither, it returns
// false and leaves `length` as the caller had it.
bool ToSockaddr(const std::string& address, uint16_t port, sockaddr_storage& out,
                socklen_t& length) {
    out = sockaddr_storage{};
    auto* in4 = reinterpret_cast<sockaddr_in*>(&out);
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&out);
    if (inet_pton(AF_INET, address.c_str(), &in4->sin_addr) == 1) {
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        length = sizeof *in4;
        return true;
    }
    if (inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr) == 1) {
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        length = sizeof *in6;
        return true;
    }
    return false;
}

// A listening socket on `port` of every address of its family; -1 on failure.
int Listener(Listen how, uint16_t port) {
    const bool v6 = how != Listen::V4;
    const int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const int only = how == Listen::V6Only ? 1 : 0;
    // Set explicitly both ways, because the default comes from a system setting (bindv6only). It
    // must come before bind. With 0 the socket also takes IPv4 clients, whose addresses the kernel
    // holds in the mapped form ::ffff:a.b.c.d.
    if (v6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    sockaddr_storage any{};
    socklen_t length = 0;
    ToSockaddr(v6 ? "::" : "0.0.0.0", port, any, length);
    if (bind(fd, reinterpret_cast<sockaddr*>(&any), length) != 0 || listen(fd, 64) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A connected socket to `address`:`port`; -1 on failure.
int Connect(const std::string& address, uint16_t port) {
    sockaddr_storage to{};
    socklen_t length = 0;
    if (!ToSockaddr(address, port, to, length)) return -1;
    // The family was written through sockaddr_in or sockaddr_in6; ss_family overlays both, so the
    // socket always matches the address that parsed.
    const int fd = socket(to.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // A blocking connect returns once the kernel has finished the handshake with the listener's
    // queue, without waiting for accept. That is why one thread can connect first and accept
    // afterwards.
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The probe's namespace and a host's, with IPv4 and IPv6 on the link between them.
struct Link {
    // Both addresses share one /64, which gives each side a route to the other over the link.
    // Without nodad an address stays tentative while the kernel looks for duplicates, and
    // connections started at once could fail. The chain stops at the first step that fails and
    // leaves `ready` false, so tests must check it before using the link.
    Link() : net(1) {
        ready = net.ready &&
                net.probe.Ip(
                    {"addr", "add", std::string(kProbeAddress6) + "/64", "dev", "vp0", "nodad"}) &&
                net.hosts.Ip(
                    {"addr", "add", std::string(kHostAddress6) + "/64", "dev", "vh0", "nodad"});
    }
    VethPair net;
    bool ready = false;
};

// One connection and the answer expected for it. `peer` is the bare address without brackets or
// port, and is empty where `inUse` is false, since it is not looked at then.
struct Case {
    const char* what;
    Listen listen;
    bool fromHost;        // the connection comes from the host's namespace, else the probe's
    const char* address;  // where it connects to
    std::vector<uint16_t> listed;
    bool inUse;
    const char* peer;  // the peer address the log names, for a connection that counts
};

TEST(PortProbeNamespace, OnlyAnotherHostsConnectionToAListedPortCounts) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for network namespaces";
    constexpr uint16_t kPort = 2222;
    const Case cases[] = {
        {"a host over IPv4", Listen::V4, true, "198.18.0.1", {kPort}, true, "198.18.0.2"},
        {"a host over IPv6", Listen::V6Only, true, kProbeAddress6, {kPort}, true, kHostAddress6},
        {"a host over IPv4 to a dual-stack listener",
         Listen::DualStack,
         true,
         "198.18.0.1",
         {kPort},
         true,
         "198.18.0.2"},
        {"a host, the port among others",
         Listen::V4,
         true,
         "198.18.0.1",
         {21, 80, kPort, 445},
         true,
         "198.18.0.2"},
        {"a host, to a port not listed", Listen::V4, true, "198.18.0.1", {kPort + 1}, false, ""},
        {"this machine over loopback", Listen::V4, false, "127.0.0.1", {kPort}, false, ""},
        {"this machine over another loopback address",
         Listen::V4,
         false,
         "127.1.2.3",
         {kPort},
         false,
         ""},
        {"this machine over IPv6 loopback", Listen::V6Only, false, "::1", {kPort}, false, ""},
        {"this machine over loopback to a dual-stack listener",
         Listen::DualStack,
         false,
         "127.0.0.1",
         {kPort},
         false,
         ""},
        {"this machine to its own IPv4 address",
         Listen::V4,
         false,
         "198.18.0.1",
         {kPort},
         false,
         ""},
        {"this machine to its own IPv6 address",
         Listen::V6Only,
         false,
         kProbeAddress6,
         {kPort},
         false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new pair of namespaces for each case, so no connection of an earlier case can be in
        // the table.
        Link link;
        ASSERT_TRUE(link.ready);
        Sockets sockets;
        int listener = -1;
        // A socket belongs to the namespace it was created in, whichever thread uses it later.
        // Only the creation has to run inside; accept4 below works from outside. The descriptor
        // comes out through the captured variable and is checked there.
        ASSERT_TRUE(link.net.probe.Run([&] { listener = Listener(c.listen, kPort); }));
        ASSERT_GE(listener, 0);
        sockets.fds.push_back(listener);
        const NetNamespace& from = c.fromHost ? link.net.hosts : link.net.probe;
        int client = -1;
        ASSERT_TRUE(from.Run([&] { client = Connect(c.address, kPort); }));
        ASSERT_GE(client, 0);
        // The client stays open until the case ends. Closing it now would take the connection out
        // of the established state before the probe looks.
        sockets.fds.push_back(client);
        const int accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(accepted, 0);
        sockets.fds.push_back(accepted);

        // The module and its platform are made and used inside the namespace, because the
        // connection table read is that of the asking thread's namespace.
        ASSERT_TRUE(link.net.probe.Run([&] {
            ProbeTestPlatform p;
            ServiceModule m(p.os);
            m.OpenLog(DBG);
            for (size_t i = 0; i < c.listed.size(); ++i) m.settings.ListenPorts[i] = c.listed[i];
            m.settings.ListenPortCount = static_cast<int32_t>(c.listed.size());
            EXPECT_EQ(m.CheckProcesses(), c.inUse);
            // Checked for the negative cases too: an expected false must come from a look at the
            // table, not from a probe that reports itself blind.
            EXPECT_FALSE(m.portBlind) << c.what << ": " << m.portBlindError;
            // Leaves only the lambda; the loop goes on with the next case.
            if (!c.inUse) return;
            EXPECT_EQ(m.portConnectedPort, kPort);
            const std::string peer = m.portConnectedPeer;
            const std::string expected = std::string(c.listen == Listen::V6Only ? "[" : "") +
                                         c.peer + (c.listen == Listen::V6Only ? "]:" : ":");
            EXPECT_EQ(peer.substr(0, expected.size()), expected) << peer;
        }));
    }
}

// Many connections of this machine's own on the listed port and many of another host's on
// another port: the one connection that counts is found among them, and without it none counts.
TEST(PortProbeNamespace, TheOneConnectionThatCountsIsFoundAmongMany) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for network namespaces";
    constexpr uint16_t kListed = 3389;
    constexpr uint16_t kOther = 8080;
    Link link;
    ASSERT_TRUE(link.ready);
    Sockets sockets;
    int listed = -1;
    int other = -1;
    ASSERT_TRUE(link.net.probe.Run([&] {
        listed = Listener(Listen::DualStack, kListed);
        other = Listener(Listen::V4, kOther);
    }));
    ASSERT_GE(listed, 0);
    ASSERT_GE(other, 0);
    sockets.fds.insert(sockets.fds.end(), {listed, other});
    // Accepts after each connect, so the listener's queue never holds more than one connection.
    // The ASSERT macros return without a value, so this lambda must stay void.
    const auto connectMany = [&](const NetNamespace& from, const char* address, uint16_t port,
                                 int listener, int count) {
        for (int i = 0; i < count; ++i) {
            int fd = -1;
            ASSERT_TRUE(from.Run([&] { fd = Connect(address, port); }));
            ASSERT_GE(fd, 0);
            sockets.fds.push_back(fd);
            const int accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            ASSERT_GE(accepted, 0);
            sockets.fds.push_back(accepted);
        }
    };
    // The listed port gets 20 + 20 + 10 = 50 connections of this machine's own, in IPv4, IPv6 and
    // interface-address form, and the unlisted port gets 40 of the host's. A probe that ignored
    // either the port or the peer would answer true already.
    connectMany(link.net.probe, "127.0.0.1", kListed, listed, 20);
    connectMany(link.net.probe, "::1", kListed, listed, 20);
    connectMany(link.net.probe, "198.18.0.1", kListed, listed, 10);
    connectMany(link.net.hosts, "198.18.0.1", kOther, other, 40);

    // Builds a new module for each look, so the second answer owes nothing to the first.
    const auto look = [&] {
        bool inUse = false;
        EXPECT_TRUE(link.net.probe.Run([&] {
            ProbeTestPlatform p;
            ServiceModule m(p.os);
            m.settings.ListenPorts[0] = kListed;
            m.settings.ListenPortCount = 1;
            inUse = m.CheckProcesses();
            EXPECT_FALSE(m.portBlind);
        }));
        return inUse;
    };
    EXPECT_FALSE(look());
    // The only change between the two looks is this one connection, so it alone must turn the
    // answer.
    connectMany(link.net.hosts, kProbeAddress6, kListed, listed, 1);
    EXPECT_TRUE(look());
}

// The backend's own answer for each connection, against the addresses `ip` gave the namespace.
constexpr uint16_t kBackendPort = 4445;

TEST(PortProbeNamespace, TheBackendTellsThisMachinesPeersFromOthers) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for network namespaces";
    constexpr uint16_t kPort = kBackendPort;
    Link link;
    ASSERT_TRUE(link.ready);
    Sockets sockets;
    int listener = -1;
    ASSERT_TRUE(link.net.probe.Run([&] { listener = Listener(Listen::DualStack, kPort); }));
    ASSERT_GE(listener, 0);
    sockets.fds.push_back(listener);
    struct From {
        const NetNamespace* ns;
        const char* address;
        bool own;
    };
    // Four connections of this machine's own and two of the host's, matching the counts checked at
    // the end.
    const From froms[] = {
        {&link.net.probe, "127.0.0.1", true},   {&link.net.probe, "::1", true},
        {&link.net.probe, "198.18.0.1", true},  {&link.net.probe, kProbeAddress6, true},
        {&link.net.hosts, "198.18.0.1", false}, {&link.net.hosts, kProbeAddress6, false}};
    for (const From& f : froms) {
        int fd = -1;
        ASSERT_TRUE(f.ns->Run([&] { fd = Connect(f.address, kPort); }));
        ASSERT_GE(fd, 0);
        sockets.fds.push_back(fd);
        sockets.fds.push_back(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    }
    // Works out from the peer's text whether it is this machine's and holds the backend's flag
    // against that. It returns true for each session, and the final counts need the listing to go
    // on after that.
    struct Seen final : TcpSessionVisitor {
        bool Visit(const TcpSession& s) override {
            char text[kPeerTextSize];
            FormatPeer(s.peer, s.peerPort, text, sizeof text);
            const std::string peer = text;
            own += s.fromThisMachine;
            others += !s.fromThisMachine;
            // Every peer of this test's own is in 127/8, ::1 or the probe's own addresses.
            const bool ownPeer = peer.rfind("127.", 0) == 0 || peer.rfind("[::1]", 0) == 0 ||
                                 peer.rfind("198.18.0.1:", 0) == 0 ||
                                 peer.rfind(std::string("[") + kProbeAddress6 + "]", 0) == 0;
            EXPECT_EQ(s.fromThisMachine, ownPeer) << peer;
            // EXPECT_EQ takes its arguments by reference, which a local class may not do with a
            // constant of the enclosing function. Hence the namespace-scope constant instead of
            // kPort.
            EXPECT_EQ(s.localPort, kBackendPort);
            return true;
        }
        int own = 0;
        int others = 0;
    } seen;
    ASSERT_TRUE(link.net.probe.Run([&] {
        LinuxTcpSessions sessions;
        const uint16_t ports[] = {kPort};
        EXPECT_TRUE(sessions.VisitEstablished(ports, 1, seen)) << sessions.LastError();
    }));
    // The client ends of this machine's own connections are in the same table, but their local
    // port is a kernel-chosen one. Matching on the local port therefore gives 4 here, not 8.
    EXPECT_EQ(seen.own, 4);
    EXPECT_EQ(seen.others, 2);
}

}  // namespace

namespace {

// The kernel's filter, over generated lists of ports: a listing hands over exactly the
// connections whose local port is listed, whatever the list's length and order.
TEST(PortProbeNamespace, TheKernelFilterTakesExactlyTheListedPorts) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for network namespaces";
    constexpr int kPorts = 12;
    constexpr uint16_t kFirst = 5100;
    Link link;
    ASSERT_TRUE(link.ready);
    Sockets sockets;
    // Opens one connection to each port from 5100 to 5111, over IPv4 for even steps and IPv6 for
    // odd ones, so both families are in the table that the filter goes through.
    for (int i = 0; i < kPorts; ++i) {
        const uint16_t port = static_cast<uint16_t>(kFirst + i);
        int listener = -1;
        ASSERT_TRUE(link.net.probe.Run([&] { listener = Listener(Listen::DualStack, port); }));
        ASSERT_GE(listener, 0);
        sockets.fds.push_back(listener);
        int fd = -1;
        ASSERT_TRUE(
            link.net.hosts.Run([&] { fd = Connect(i % 2 ? kProbeAddress6 : "198.18.0.1", port); }));
        ASSERT_GE(fd, 0);
        sockets.fds.push_back(fd);
        sockets.fds.push_back(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    }
    struct Ports final : TcpSessionVisitor {
        bool Visit(const TcpSession& s) override {
            seen.push_back(s.localPort);
            return true;
        }
        std::vector<uint16_t> seen;
    };
    // A fixed seed makes every run try the same lists. The draws below use the high 16 bits,
    // because the low bits of such a generator repeat after short periods.
    uint32_t state = 12345;
    const auto next = [&] { return state = state * 1103515245u + 12345u; };
    for (int round = 0; round < 200; ++round) {
        // A list of 1 to 64 ports, some of them connected, in any order, some repeated.
        std::vector<uint16_t> listed;
        // The ports drawn run from 5080 to 5131, 52 values of which 12 are connected. A list
        // longer than 52 is sure to hold repeats.
        const int count = 1 + static_cast<int>(next() >> 16) % LinuxTcpSessions::kMaxPorts;
        for (int i = 0; i < count; ++i)
            listed.push_back(static_cast<uint16_t>(kFirst - 20 + (next() >> 16) % (kPorts + 40)));
        std::vector<uint16_t> expected;
        // Walks the connected ports in ascending order, so `expected` is sorted and holds each
        // port once, even when the list names it several times.
        for (int i = 0; i < kPorts; ++i) {
            const uint16_t port = static_cast<uint16_t>(kFirst + i);
            if (std::find(listed.begin(), listed.end(), port) != listed.end())
                expected.push_back(port);
        }
        Ports ports;
        ASSERT_TRUE(link.net.probe.Run([&] {
            LinuxTcpSessions sessions;
            EXPECT_TRUE(sessions.VisitEstablished(listed.data(), count, ports))
                << sessions.LastError();
        }));
        // The order in which the kernel lists connections is not part of the check. Comparing
        // whole sorted vectors also catches a connection handed over twice for a repeated port.
        std::sort(ports.seen.begin(), ports.seen.end());
        ASSERT_EQ(ports.seen, expected) << "round " << round;
    }
}

}  // namespace
