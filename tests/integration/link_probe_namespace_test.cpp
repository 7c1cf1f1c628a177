// LinkProbe on the real sockets inside network namespaces the tests make: a client behind a veth
// pair whose nftables rules drop every echo request, but whose stack answers ARP and neighbour
// solicitations, is seen with LinkProbe=1 and not without; once the client is gone, what the
// neighbour table still holds for it (a REACHABLE entry of a moment ago, a STALE or PERMANENT
// one set by hand) never counts.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdio>
#include <string>

#include "platform/linux/link_layer.h"
#include "service/service_module.h"
#include "tests/integration/net_namespace.h"
#include "tests/integration/probe_test_platform.h"

namespace {

constexpr char kProbe4[] = "198.18.0.1/24";
constexpr char kClient4[] = "198.18.0.2";
constexpr char kProbe6[] = "fd5e::1/64";
constexpr char kClient6[] = "fd5e::2";
constexpr char kClientLinkLocal[] = "fe80::2";
constexpr char kClientMac[] = "02:00:5e:00:00:02";

// The probe's namespace and the client's, a veth pair between them with both families, and
// the client's firewall dropping echo requests of both.
class SilentClient {
public:
    SilentClient() : probe("lprobe"), client("lclient") {
        ready = probe.created && client.created &&
                probe.Ip({"link", "add", "vp0", "type", "veth", "peer", "name", "vc0", "netns",
                          client.name}) &&
                client.Ip({"link", "set", "vc0", "address", kClientMac}) &&
                probe.Ip({"addr", "add", kProbe4, "dev", "vp0"}) &&
                probe.Ip({"addr", "add", kProbe6, "dev", "vp0", "nodad"}) &&
                probe.Ip({"addr", "add", "fe80::1/64", "dev", "vp0", "nodad"}) &&
                client.Ip({"addr", "add", std::string(kClient4) + "/24", "dev", "vc0"}) &&
                client.Ip({"addr", "add", std::string(kClient6) + "/64", "dev", "vc0", "nodad"}) &&
                client.Ip({"addr", "add", std::string(kClientLinkLocal) + "/64", "dev", "vc0",
                           "nodad"}) &&
                probe.Ip({"link", "set", "vp0", "up"}) && client.Ip({"link", "set", "vc0", "up"});
        // IPv6 on a link just brought up drops its first neighbour solicitations for about a
        // second: the tests begin once both families get through.
        for (const char* to : {kClient4, kClient6, "fe80::2%vp0"}) {
            ready = ready && RunQuietly({"ip", "netns", "exec", probe.name, "ping", "-c", "1", "-W",
                                         "5", to});
        }
    }
    // The client's firewall: every echo request of either family is dropped on its way in.
    bool DropEchoRequests() const {
        return Nft({"add", "table", "inet", "vsp"}) &&
               Nft({"add", "chain", "inet", "vsp", "in", "{", "type", "filter", "hook", "input",
                    "priority", "0", ";", "}"}) &&
               Nft({"add", "rule", "inet", "vsp", "in", "icmp", "type", "echo-request", "drop"}) &&
               Nft({"add", "rule", "inet", "vsp", "in", "icmpv6", "type", "echo-request", "drop"});
    }
    // The client leaves: its addresses go, so it answers nothing, while the probe's neighbour
    // table keeps what it learnt.
    bool Leave() const { return client.Ip({"addr", "flush", "dev", "vc0"}); }

    NetNamespace probe;
    NetNamespace client;
    bool ready = false;

private:
    bool Nft(std::vector<std::string> args) const {
        args.insert(args.begin(), {"ip", "netns", "exec", client.name, "nft"});
        return RunQuietly(args);
    }
};

// The host probe's test platform with the real link layer.
struct LinkTestPlatform {
    ProbeTestPlatform p;
    LinuxLinkLayer link;
    Platform os{p.clock,
                p.rest.runtime,
                p.rest.profile,
                p.rest.files,
                p.rest.registry,
                p.rest.services,
                p.rest.dispatcher,
                p.rest.eventLog,
                p.rest.console,
                p.rest.power,
                p.rest.processes,
                p.icmp,
                p.rest.messages,
                p.rest.strings,
                p.rest.text,
                p.rest.dialogs,
                p.rest.com,
                p.rest.loadCounters,
                /*instance=*/1,
                link};
};

// One host step over `host` with LinkProbe as given: whether it found the client, and the log.
bool StepFinds(const std::string& host, int32_t linkProbe, std::string& log) {
    LinkTestPlatform t;
    ServiceModule m(t.os);
    m.OpenLog(DBG);
    m.settings.SocketTimeout = 300;
    m.settings.LinkProbe = linkProbe;
    std::snprintf(m.settings.HostName[4], kNameSize, "%s", host.c_str());
    EXPECT_TRUE(m.OpenPingSocket());
    const bool found = m.CheckHosts();
    m.ClosePingSocket();
    log = t.p.rest.files.Content(m.logFile->logPath);
    return found;
}

// A numeric address of either family.
IpAddress FakeAddress(const char* text) {
    IpAddress a;
    if (inet_pton(AF_INET, text, a.bytes) == 1) {
        a.family = kAfInet;
    } else if (inet_pton(AF_INET6, text, a.bytes) == 1) {
        a.family = kAfInet6;
    }
    return a;
}

const char* const kClientNames[] = {kClient4, kClient6, "fe80::2%vp0"};

TEST(LinkProbeNamespace, AClientThatDropsEchoRequestsIsSeenOnlyAtTheLinkLayer) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for network namespaces and packet sockets";
    SilentClient net;
    ASSERT_TRUE(net.ready);
    for (const char* name : kClientNames) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(net.probe.Run([&] {
            std::string log;
            EXPECT_TRUE(StepFinds(name, 0, log)) << "before its firewall, the echo is answered";
        }));
    }
    ASSERT_TRUE(net.DropEchoRequests());
    for (const char* name : kClientNames) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(net.probe.Run([&] {
            std::string log;
            EXPECT_FALSE(StepFinds(name, 0, log)) << log;
            EXPECT_NE(log.find("All hosts power OFF!"), std::string::npos) << log;
            EXPECT_TRUE(StepFinds(name, 1, log)) << log;
            EXPECT_NE(log.find(std::string("[") + name +
                               "] Power ON! (answered at the link layer, not the echo)"),
                      std::string::npos)
                << log;
        }));
    }
}

TEST(LinkProbeNamespace, WhatTheNeighbourTableHoldsOfAClientGoneNeverCounts) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for network namespaces and packet sockets";
    SilentClient net;
    ASSERT_TRUE(net.ready);
    ASSERT_TRUE(net.DropEchoRequests());
    // A step that finds the client fills the table with fresh entries.
    for (const char* name : kClientNames) {
        ASSERT_TRUE(net.probe.Run([&] {
            std::string log;
            EXPECT_TRUE(StepFinds(name, 1, log)) << name << "\n" << log;
        }));
    }
    ASSERT_TRUE(net.Leave());
    // Entries of a moment ago, still REACHABLE in the kernel's table.
    for (const char* name : kClientNames) {
        SCOPED_TRACE(std::string("left REACHABLE: ") + name);
        ASSERT_TRUE(net.probe.Run([&] {
            std::string log;
            EXPECT_FALSE(StepFinds(name, 1, log)) << log;
        }));
    }
    // Entries set by hand, of every state that claims an address.
    for (const char* state : {"stale", "reachable", "permanent"}) {
        for (const char* address : {kClient4, kClient6, kClientLinkLocal}) {
            ASSERT_TRUE(net.probe.Ip(
                {"neigh", "replace", address, "lladdr", kClientMac, "dev", "vp0", "nud", state}));
        }
        for (const char* name : kClientNames) {
            SCOPED_TRACE(std::string(state) + ": " + name);
            ASSERT_TRUE(net.probe.Run([&] {
                std::string log;
                EXPECT_FALSE(StepFinds(name, 1, log)) << log;
                EXPECT_NE(log.find("All hosts power OFF!"), std::string::npos) << log;
            }));
        }
    }
}

TEST(LinkProbeNamespace, OnlyAddressesWithinAPrefixOfALinkAreOnALink) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for network namespaces";
    SilentClient net;
    ASSERT_TRUE(net.ready);
    ASSERT_TRUE(net.probe.Run([&] {
        LinuxLinkLayer link;
        const uint32_t vp0 = link.LinkOf(FakeAddress(kClient4));
        EXPECT_NE(vp0, 0u);
        struct Case {
            const char* text;
            uint32_t scope;
            bool onLink;
        } cases[] = {
            {"198.18.0.254", 0, true}, {"198.18.1.2", 0, false},
            {"198.18.0.1", 0, false},  {"127.0.0.1", 0, false},
            {"fd5e::ffff", 0, true},   {"fd5f::2", 0, false},
            {"::1", 0, false},         {"fe80::2", vp0, true},
            {"fe80::2", 0, false},     {"fe80::2", vp0 + 100, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            IpAddress a = FakeAddress(c.text);
            a.scope = c.scope;
            EXPECT_EQ(link.LinkOf(a) != 0, c.onLink);
        }
    }));
}

}  // namespace
