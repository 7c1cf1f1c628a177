// The host probe on the real ICMP socket inside network namespaces the tests make: a silent
// host behind a veth pair, a name that does not resolve, and the ICMP datagram socket.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "service/service_module.h"
#include "tests/integration/echo_flood.h"
#include "tests/integration/net_namespace.h"
#include "tests/integration/probe_test_platform.h"

namespace {

void SetHost(ServiceModule& m, int slot, const std::string& text) {
    std::snprintf(m.settings.HostName[slot], kNameSize, "%s", text.c_str());
}

size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

uint64_t MillisecondsOf(const std::function<void()>& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
}

TEST(HostProbeNamespace, SilentHostCostsOneTimeOut) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for network namespaces";
    VethPair net(1);
    ASSERT_TRUE(net.ready);
    const std::string host = VethPair::HostAddress(0);

    ASSERT_TRUE(net.probe.Run([&] {
        ProbeTestPlatform p;
        ServiceModule m(p.os);
        m.OpenLog(DBG);
        m.settings.SocketTimeout = 300;
        SetHost(m, 0, host);
        ASSERT_TRUE(m.OpenPingSocket());
        // The host answers while it may: the path through the veth pair works.
        ASSERT_TRUE(m.CheckHosts());

        ASSERT_TRUE(net.Silence());
        p.clock.sleeps.clear();
        p.icmp.sends.clear();
        bool answered = true;
        const uint64_t elapsed = MillisecondsOf([&] { answered = m.CheckHosts(); });
        EXPECT_FALSE(answered);
        EXPECT_EQ(p.icmp.sends.size(), 1u);
        EXPECT_TRUE(p.clock.sleeps.empty()) << "no pause after a silent host";
        EXPECT_GE(elapsed, 300u);
        EXPECT_LT(elapsed, 300u + 3000u);
        EXPECT_NE(p.rest.files.Content(m.logFile->logPath).find("All hosts power OFF!\n"),
                  std::string::npos);
        m.ClosePingSocket();
    }));
}

TEST(HostProbeNamespace, UnresolvableNameSendsNothingButUsesASequenceNumber) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for network namespaces";
    // Inside a namespace of its own no name query can leave the machine.
    NetNamespace isolated("names");
    ASSERT_TRUE(isolated.created);

    ASSERT_TRUE(isolated.Run([&] {
        ProbeTestPlatform p;
        ServiceModule m(p.os);
        m.OpenLog(DBG);
        m.settings.SocketTimeout = 1000;
        SetHost(m, 0, "vespera-no-such-host.invalid");
        SetHost(m, 1, "127.0.0.1");
        ASSERT_TRUE(m.OpenPingSocket());
        const uint16_t before = ServiceModule::echoSequence;

        EXPECT_TRUE(m.CheckHosts());
        ASSERT_EQ(p.icmp.sends.size(), 1u);
        EXPECT_EQ(p.icmp.sends[0].Address(), 0x0100007Fu);
        const std::vector<uint8_t>& bytes = p.icmp.sends[0].bytes;
        EXPECT_EQ(static_cast<uint16_t>(bytes[6] | (bytes[7] << 8)),
                  static_cast<uint16_t>(before + 1));
        EXPECT_TRUE(p.clock.sleeps.empty());
        const std::string log = p.rest.files.Content(m.logFile->logPath);
        EXPECT_EQ(log.find("no-such-host"), std::string::npos) << log;
        m.ClosePingSocket();
    }));
}

TEST(HostProbeNamespace, DatagramSocketRepliesArriveInTheRawForm) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for network namespaces";
    NetNamespace ns("dgram");
    ASSERT_TRUE(ns.created);
    // The datagram socket is open to the groups in this range, set in this namespace alone.
    ASSERT_TRUE(ns.Sysctl("net.ipv4.ping_group_range=0 2147483647"));

    ASSERT_TRUE(ns.Run([&] {
        ProbeTestPlatform p(LinuxIcmp::SocketChoice::DatagramOnly);
        ServiceModule m(p.os);
        m.OpenLog(DBG);
        m.settings.SocketTimeout = 1000;
        SetHost(m, 0, "127.0.0.1");
        ASSERT_TRUE(m.OpenPingSocket());

        EXPECT_TRUE(m.CheckHosts());
        ASSERT_FALSE(p.icmp.received.empty());
        const std::vector<uint8_t>& reply = p.icmp.received.back();
        ASSERT_GE(reply.size(), 28u);
        EXPECT_EQ(reply[0], 0x45);
        EXPECT_EQ(reply[9], 1) << "protocol ICMP";
        EXPECT_EQ(reply[20], 0) << "echo reply";
        EXPECT_EQ(static_cast<uint16_t>(reply[24] | (reply[25] << 8)), p.Identifier());
        // The rest of the message comes back as the request carried it.
        const std::vector<uint8_t>& request = p.icmp.sends.at(0).bytes;
        EXPECT_EQ(std::vector<uint8_t>(reply.begin() + 26, reply.end()),
                  std::vector<uint8_t>(request.begin() + 6, request.end()));
        m.ClosePingSocket();
    }));
}

// Sends echo replies that no host sent: from a raw socket bound to `source`, to 127.0.0.1, with
// the identifier and sequence given (written least significant byte first, as ours are).
class ReplyForger {
public:
    explicit ReplyForger(const char* source) {
        fd_ = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source, &from.sin_addr);
        ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0;
    }
    ~ReplyForger() {
        if (fd_ >= 0) close(fd_);
    }
    bool Ok() const { return ok_; }
    bool Send(uint16_t identifier, uint16_t sequence) {
        uint8_t reply[44] = {0, 0, 0, 0};
        reply[4] = static_cast<uint8_t>(identifier & 0xFF);
        reply[5] = static_cast<uint8_t>(identifier >> 8);
        reply[6] = static_cast<uint8_t>(sequence & 0xFF);
        reply[7] = static_cast<uint8_t>(sequence >> 8);
        const uint32_t sum = IcmpChecksum(reply, sizeof reply);
        reply[2] = static_cast<uint8_t>(sum & 0xFF);
        reply[3] = static_cast<uint8_t>(sum >> 8);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return sendto(fd_, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
               static_cast<ssize_t>(sizeof reply);
    }

private:
    int fd_ = -1;
    bool ok_ = false;
};

// In a namespace whose loopback answers no echo request, replies are forged: before the pass,
// or during it from a chosen sender with a chosen sequence. Only the forgery that is exactly
// the answer to a request of the pass (its address, its sequence) may count; that one case also
// shows that the forgeries reach the probe.
struct ForgeryCase {
    const char* name;
    const char* host;    // the one listed host
    const char* sender;  // where the forged reply comes from
    int sequenceOffset;  // from the sequence of this pass's request
    bool beforeThePass;
    bool counts;
};

TEST(HostProbeNamespace, OnlyTheAnswerToThisPassCounts) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for network namespaces";
    NetNamespace ns("forge");
    ASSERT_TRUE(ns.created);
    ASSERT_TRUE(ns.Sysctl("net.ipv4.icmp_echo_ignore_all=1"));
    const ForgeryCase cases[] = {
        {"the very answer", "127.0.0.1", "127.0.0.1", 0, false, true},
        {"queued before the pass, with the coming sequence", "127.0.0.1", "127.0.0.1", 0, true,
         false},
        {"the right sequence from another sender", "127.0.0.1", "127.0.0.5", 0, false, false},
        {"host A's late reply to its earlier request, during B's pass", "127.0.0.2", "127.0.0.1",
         -1, false, false},
        {"host A's reply carrying B's sequence", "127.0.0.2", "127.0.0.1", 0, false, false},
    };
    ASSERT_TRUE(ns.Run([&] {
        for (const ForgeryCase& c : cases) {
            SCOPED_TRACE(c.name);
            ProbeTestPlatform p;
            ServiceModule m(p.os);
            m.OpenLog(DBG);
            m.settings.SocketTimeout = 300;
            SetHost(m, 0, c.host);
            ASSERT_TRUE(m.OpenPingSocket());
            ReplyForger forger(c.sender);
            ASSERT_TRUE(forger.Ok());
            const uint16_t sequence =
                static_cast<uint16_t>(ServiceModule::echoSequence + c.sequenceOffset);
            if (c.beforeThePass) {
                ASSERT_TRUE(forger.Send(p.Identifier(), sequence));
            } else {
                p.icmp.afterSend = [&] { forger.Send(p.Identifier(), sequence); };
            }

            EXPECT_EQ(m.CheckHosts(), c.counts);
            ASSERT_EQ(p.icmp.sends.size(), 1u);
            const std::string log = p.rest.files.Content(m.logFile->logPath);
            EXPECT_EQ(log.find("Power ON!") != std::string::npos, c.counts) << log;
            m.ClosePingSocket();
        }
    }));
}

// A host that answers every echo request to `address` late, from the namespace `ns` whose kernel
// answers none: a raw socket there sees each request and sends its reply `delay` after it came.
class LateResponder {
public:
    LateResponder(const NetNamespace& ns, const std::string& address,
                  std::chrono::milliseconds delay)
        : delay_(delay) {
        inet_pton(AF_INET, address.c_str(), &address_);
        worker_ = std::thread([&, this] {
            ns.Run([&] {
                fd_ = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
                const timeval tick{0, 50000};
                setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
                ok_ = fd_ >= 0;
                opened_ = true;
                if (ok_) Answer();
            });
            opened_ = true;
        });
        while (!opened_) std::this_thread::yield();
    }
    ~LateResponder() {
        stop_ = true;
        worker_.join();
        if (fd_ >= 0) close(fd_);
    }
    bool Ok() const { return ok_; }
    int answered() const { return answered_; }

private:
    void Answer() {
        uint8_t packet[1500];
        while (!stop_) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = recvfrom(fd_, packet, sizeof packet, 0,
                                       reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 20) continue;
            const size_t ihl = static_cast<size_t>(packet[0] & 0x0F) * 4;
            if (static_cast<size_t>(n) < ihl + 8 || packet[ihl] != 8 ||
                std::memcmp(packet + 16, &address_, 4) != 0)
                continue;
            uint8_t* reply = packet + ihl;
            const size_t size = static_cast<size_t>(n) - ihl;
            reply[0] = 0;  // echo reply, with the request's identifier, sequence and data
            reply[2] = reply[3] = 0;
            const uint32_t sum = IcmpChecksum(reply, static_cast<int>(size));
            reply[2] = static_cast<uint8_t>(sum & 0xFF);
            reply[3] = static_cast<uint8_t>(sum >> 8);
            std::this_thread::sleep_for(delay_);
            if (sendto(fd_, reply, size, 0, reinterpret_cast<sockaddr*>(&from), sizeof from) ==
                static_cast<ssize_t>(size))
                ++answered_;
        }
    }

    std::chrono::milliseconds delay_;
    in_addr address_{};
    int fd_ = -1;
    bool ok_ = false;
    std::atomic<bool> opened_{false};
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    std::thread worker_;
};

// A real late reply: the first host answers 450 ms late, after the pass of 300 ms that asked it
// and during the next pass, which asks a silent host.
TEST(HostProbeNamespace, ALateReplyOfOneHostDoesNotCountForTheNext) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for network namespaces";
    VethPair net(1);
    ASSERT_TRUE(net.ready);
    ASSERT_TRUE(net.Silence());
    const std::string silent = "198.18.0.9";  // on the link, held by no one
    LateResponder late(net.hosts, VethPair::HostAddress(0), std::chrono::milliseconds(450));
    ASSERT_TRUE(late.Ok());

    ASSERT_TRUE(net.probe.Run([&] {
        ProbeTestPlatform p;
        ServiceModule m(p.os);
        m.OpenLog(DBG);
        m.settings.SocketTimeout = 300;
        ASSERT_TRUE(m.OpenPingSocket());
        SetHost(m, 0, VethPair::HostAddress(0));
        EXPECT_FALSE(m.CheckHosts()) << "the answer comes after the time-out";
        SetHost(m, 0, silent);
        EXPECT_FALSE(m.CheckHosts()) << "the late answer of the first host came meanwhile";
        EXPECT_EQ(late.answered(), 1) << "the late answer was sent during the second pass";
        const std::string log = p.rest.files.Content(m.logFile->logPath);
        EXPECT_EQ(log.find("Power ON!"), std::string::npos) << log;
        // With a time-out that waits for it the first host is seen: the set-up is sound.
        m.settings.SocketTimeout = 2000;
        SetHost(m, 0, VethPair::HostAddress(0));
        EXPECT_TRUE(m.CheckHosts());
        m.ClosePingSocket();
    }));
}

struct Ipv6Case {
    const char* name;
    LinuxIcmp::SocketChoice choice;
};

TEST(HostProbeNamespace, Ipv6LoopbackIsAskedWithIcmpv6) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for network namespaces";
    NetNamespace ns("six");
    ASSERT_TRUE(ns.created);
    ASSERT_TRUE(ns.Sysctl("net.ipv4.ping_group_range=0 2147483647"));
    const Ipv6Case cases[] = {
        {"raw socket", LinuxIcmp::SocketChoice::RawFirst},
        {"datagram socket", LinuxIcmp::SocketChoice::DatagramOnly},
    };
    ASSERT_TRUE(ns.Run([&] {
        for (const Ipv6Case& c : cases) {
            SCOPED_TRACE(c.name);
            ProbeTestPlatform p(c.choice);
            ServiceModule m(p.os);
            m.OpenLog(DBG);
            m.settings.SocketTimeout = 1000;
            SetHost(m, 0, "::1");
            ASSERT_TRUE(m.OpenPingSocket());
            ASSERT_NE(m.pingSocket6, kInvalidSocket);

            EXPECT_TRUE(m.CheckHosts());
            ASSERT_EQ(p.icmp.sends.size(), 1u);
            EXPECT_EQ(p.icmp.sends[0].to.family, kAfInet6);
            EXPECT_EQ(p.icmp.sends[0].bytes[0], 128) << "an ICMPv6 echo request";
            EXPECT_NE(p.rest.files.Content(m.logFile->logPath).find("--- [::1] Power ON!\n"),
                      std::string::npos);
            m.ClosePingSocket();
        }
    }));
}

TEST(HostProbeNamespace, Ipv6HostBehindAVethIsSeenUntilItFallsSilent) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for network namespaces";
    VethPair net(0);
    ASSERT_TRUE(net.ready);
    ASSERT_TRUE(net.probe.Ip({"addr", "add", "fd00:5652::1/64", "dev", "vp0", "nodad"}));
    ASSERT_TRUE(net.hosts.Ip({"addr", "add", "fd00:5652::2/64", "dev", "vh0", "nodad"}));

    ASSERT_TRUE(net.probe.Run([&] {
        ProbeTestPlatform p;
        ServiceModule m(p.os);
        m.OpenLog(DBG);
        m.settings.SocketTimeout = 2000;  // the first exchange waits for neighbour discovery
        SetHost(m, 0, "fd00:5652::2");
        ASSERT_TRUE(m.OpenPingSocket());
        EXPECT_TRUE(m.CheckHosts());

        ASSERT_TRUE(net.hosts.Sysctl("net.ipv6.icmp.echo_ignore_all=1"));
        m.settings.SocketTimeout = 300;
        EXPECT_FALSE(m.CheckHosts());
        const std::string log = p.rest.files.Content(m.logFile->logPath);
        EXPECT_NE(log.find("--- [fd00:5652::2] Power ON!\n"), std::string::npos) << log;
        EXPECT_NE(log.find("--- All hosts power OFF!\n"), std::string::npos) << log;
        m.ClosePingSocket();
    }));
}

// A stop from another thread during a pass over 50 silent hosts: the pass is abandoned, and
// writes no decision.
TEST(HostProbeNamespace, AStopFromAnotherThreadAbandonsAPassOverFiftySilentHosts) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for network namespaces";
    NetNamespace ns("stop");
    ASSERT_TRUE(ns.created);
    ASSERT_TRUE(ns.Sysctl("net.ipv4.icmp_echo_ignore_all=1"));
    ASSERT_TRUE(ns.Run([&] {
        ProbeTestPlatform p;
        ServiceModule m(p.os);
        m.OpenLog(DBG);
        m.settings.SocketTimeout = 60000;  // far longer than any test may wait
        for (int slot = 0; slot < kHostSlots; ++slot)
            SetHost(m, slot, "127.0.0." + std::to_string(slot + 2));
        ASSERT_TRUE(m.OpenPingSocket());
        std::atomic<bool> allSent{false};
        p.icmp.afterSend = [&] {
            if (p.icmp.sends.size() == static_cast<size_t>(kHostSlots)) allSent = true;
        };
        std::thread stopper([&] {
            while (!allSent) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            p.icmp.Interrupt();
        });
        EXPECT_FALSE(m.CheckHosts());
        stopper.join();
        EXPECT_TRUE(m.hostPassAbandoned);
        EXPECT_EQ(p.icmp.sends.size(), static_cast<size_t>(kHostSlots));
        EXPECT_EQ(p.rest.files.Content(m.logFile->logPath), "") << "no decision is logged";
        m.ClosePingSocket();
    }));
}

struct ResolveCase {
    const char* name;
    const char* v4;  // nullptr: no address of that family
    const char* v6;
};

// Literal addresses are read as written, names go to resolver threads; inside a namespace of
// its own no query leaves the machine, so an unknown name fails at once.
TEST(HostProbeNamespace, NamesResolveOnThreadsOfTheirOwn) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for network namespaces";
    NetNamespace isolated("resolve");
    ASSERT_TRUE(isolated.created);
    const ResolveCase cases[] = {
        {"127.0.0.1", "127.0.0.1", nullptr},
        {"::1", nullptr, "::1"},
        {"fd00:5652::7", nullptr, "fd00:5652::7"},
        {"localhost", "127.0.0.1", nullptr},
        {"vespera-no-such-host.invalid", nullptr, nullptr},
    };
    constexpr int kCount = sizeof cases / sizeof cases[0];
    ASSERT_TRUE(isolated.Run([&] {
        LinuxIcmp icmp;
        const char* names[kCount];
        for (int i = 0; i < kCount; ++i) names[i] = cases[i].name;
        HostAddresses found[kCount];
        ASSERT_TRUE(icmp.ResolveHosts(names, kCount, found));
        for (int i = 0; i < kCount; ++i) {
            SCOPED_TRACE(cases[i].name);
            char text[64] = "";
            if (found[i].v4.family == kAfInet)
                inet_ntop(AF_INET, found[i].v4.bytes, text, sizeof text);
            EXPECT_EQ(std::string(text), cases[i].v4 != nullptr ? cases[i].v4 : "");
            text[0] = '\0';
            if (found[i].v6.family == kAfInet6)
                inet_ntop(AF_INET6, found[i].v6.bytes, text, sizeof text);
            // localhost may or may not list ::1, as the machine's hosts file says.
            if (std::string(cases[i].name) != "localhost") {
                EXPECT_EQ(std::string(text), cases[i].v6 != nullptr ? cases[i].v6 : "");
            }
        }
        icmp.Interrupt();
        EXPECT_FALSE(icmp.ResolveHosts(names, kCount, found)) << "a stop ends a resolution";
        const uintptr_t none[] = {kInvalidSocket};
        EXPECT_EQ(icmp.WaitReadable(none, 1, kWaitForever), kWaitInterrupted);
    }));
}

// A flood of echo replies on the probe's own network, of other identifiers (which the kernel
// filters away) or of ours (which must be read), while a client answers 100 ms after each
// request: every pass still ends within its time-out and its bounded readings, while the flood
// goes on, and sees the client or, when the flood leaves replies unread, counts as in use; a
// stop ends a pass at once. The flood outlasts every pass by far and ends by itself only when a
// pass never does.
struct FloodCase {
    const char* name;
    bool ourIdentifier;
};

constexpr int kFloodThreads = 6;
constexpr uint32_t kFloodLongestMs = 10000;
constexpr uint64_t kStopBoundMs = 100;
constexpr uint32_t kClientDelayMs = 100;

TEST(HostProbeNamespace, AFloodOfEchoRepliesHidesNoClientAndDelaysNoStop) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for network namespaces";
    const FloodCase cases[] = {
        {"other programs' replies", false},
        {"replies with our identifier", true},
    };
    for (const FloodCase& c : cases) {
        SCOPED_TRACE(c.name);
        NetNamespace ns("flood");
        ASSERT_TRUE(ns.created);
        ASSERT_TRUE(ns.Sysctl("net.ipv4.icmp_echo_ignore_all=1"));  // the client answers
        ASSERT_TRUE(ns.Run([&] {
            SlowClient client(kClientDelayMs);
            ASSERT_TRUE(client.Ok());
            ProbeTestPlatform p;
            p.icmp.record = false;  // a flood of datagrams is not kept
            ServiceModule m(p.os);
            m.OpenLog(DBG);
            m.settings.SocketTimeout = 1000;
            SetHost(m, 0, "127.0.0.1");
            ASSERT_TRUE(m.OpenPingSocket());
            EchoFlood flood(kFloodThreads,
                            c.ourIdentifier ? p.Identifier() : EchoFlood::kAnyIdentifier,
                            kFloodLongestMs);
            ASSERT_TRUE(flood.SocketsOpened());
            for (int pass = 0; pass < 3; ++pass) {
                EXPECT_TRUE(m.CheckHosts()) << "pass " << pass;
                EXPECT_TRUE(flood.Running()) << "pass " << pass << " outlasted the flood";
            }
            const std::string log = p.rest.files.Content(m.logFile->logPath);
            EXPECT_EQ(log.find("All hosts power OFF!"), std::string::npos) << log;
            if (!c.ourIdentifier) {
                EXPECT_EQ(CountOf(log, "--- [127.0.0.1] Power ON!\n"), 3u) << log;
            }

            // The client falls silent, the flood goes on: a stop during the pass ends it.
            client.Silence();
            m.settings.SocketTimeout = 60000;  // far longer than any test may wait
            std::atomic<uint64_t> stoppedAt{0};
            std::thread stopper([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                stoppedAt = p.clock.MonotonicMs();
                p.icmp.Interrupt();
            });
            EXPECT_FALSE(m.CheckHosts());
            const uint64_t returnedAt = p.clock.MonotonicMs();
            stopper.join();
            EXPECT_TRUE(m.hostPassAbandoned);
            EXPECT_TRUE(flood.Running()) << "the pass outlasted the flood";
            EXPECT_LT(returnedAt - stoppedAt.load(), kStopBoundMs);
            flood.Stop();
            std::printf("[ flood    ] %s: %llu replies sent\n", c.name,
                        static_cast<unsigned long long>(flood.Sent()));
            m.ClosePingSocket();
        }));
    }
}

// The same link-local address on two links: one client behind vp0 that answers, one behind vp1
// that does not. A request leaves by the interface its address names, so each is asked on its own
// link, with either kind of socket.
struct LinkLocalCase {
    const char* name;
    const char* host;
    LinuxIcmp::SocketChoice choice;
    bool answers;
};

TEST(HostProbeNamespace, ALinkLocalClientIsAskedOnItsOwnInterface) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for network namespaces";
    VethPair net(0);
    NetNamespace other("other");
    ASSERT_TRUE(net.ready && other.created);
    ASSERT_TRUE(net.probe.Ip({"link", "add", "vp1", "type", "veth", "peer", "name", "vh1", "netns",
                              other.name}) &&
                net.probe.Ip({"link", "set", "vp1", "up"}) &&
                other.Ip({"link", "set", "vh1", "up"}));
    for (const char* link : {"vp0", "vp1"})
        ASSERT_TRUE(net.probe.Ip({"addr", "add", "fe80::1/64", "dev", link, "nodad"}));
    ASSERT_TRUE(net.hosts.Ip({"addr", "add", "fe80::2/64", "dev", "vh0", "nodad"}));
    ASSERT_TRUE(other.Ip({"addr", "add", "fe80::2/64", "dev", "vh1", "nodad"}));
    ASSERT_TRUE(other.Sysctl("net.ipv6.icmp.echo_ignore_all=1"));
    ASSERT_TRUE(net.probe.Sysctl("net.ipv4.ping_group_range=0 2147483647"));
    const LinkLocalCase cases[] = {
        {"raw socket, the answering link", "fe80::2%vp0", LinuxIcmp::SocketChoice::RawFirst, true},
        {"raw socket, the silent link", "fe80::2%vp1", LinuxIcmp::SocketChoice::RawFirst, false},
        {"datagram socket, the answering link", "fe80::2%vp0",
         LinuxIcmp::SocketChoice::DatagramOnly, true},
        {"datagram socket, the silent link", "fe80::2%vp1", LinuxIcmp::SocketChoice::DatagramOnly,
         false},
    };
    ASSERT_TRUE(net.probe.Run([&] {
        for (const LinkLocalCase& c : cases) {
            SCOPED_TRACE(c.name);
            ProbeTestPlatform p(c.choice);
            ServiceModule m(p.os);
            m.OpenLog(DBG);
            m.settings.SocketTimeout = 2000;  // the first exchange waits for neighbour discovery
            SetHost(m, 0, c.host);
            ASSERT_TRUE(m.OpenPingSocket());
            EXPECT_EQ(m.CheckHosts(), c.answers);
            ASSERT_EQ(p.icmp.sends.size(), 1u);
            EXPECT_EQ(p.icmp.sends[0].result, 44) << "the request left";
            EXPECT_NE(p.icmp.sends[0].to.scope, 0u);
            const std::string log = p.rest.files.Content(m.logFile->logPath);
            EXPECT_EQ(log.find("Power ON!") != std::string::npos, c.answers) << log;
            EXPECT_EQ(log.find("sendto()"), std::string::npos) << log;
            m.ClosePingSocket();
        }
    }));
}

// Takes CAP_NET_RAW out of the calling thread's effective capabilities (capabilities belong to
// a thread, so the rest of the test process keeps it); true when it is gone.
bool DropRawSocketPrivilege() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    data[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
    return syscall(SYS_capset, &header, data) == 0;
}

// A thread without the raw-socket privilege, in a namespace whose ping_group_range admits no
// group to the datagram socket (the kernel's default for a new namespace, set here all the same):
// no ICMP socket opens, and the client that answers all the while is not reported off. Where one
// of the two sockets is allowed the probe looks as usual.
struct CannotLookCase {
    const char* name;
    bool raw;       // the thread keeps CAP_NET_RAW
    bool datagram;  // its group is in ping_group_range
    bool opens;
};

TEST(HostProbeNamespace, AProbeThatCannotOpenASocketDoesNotReportTheClientsOff) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for network namespaces";
    const CannotLookCase cases[] = {
        {"neither socket", false, false, false},
        {"the datagram socket only", false, true, true},
        {"the raw socket", true, false, true},
    };
    for (const CannotLookCase& c : cases) {
        SCOPED_TRACE(c.name);
        NetNamespace ns("blind");
        ASSERT_TRUE(ns.created);
        ASSERT_TRUE(ns.Sysctl(c.datagram ? "net.ipv4.ping_group_range=0 2147483647"
                                         : "net.ipv4.ping_group_range=1 0"));
        ASSERT_TRUE(ns.Run([&] {
            if (!c.raw) {
                ASSERT_TRUE(DropRawSocketPrivilege());
            }
            ProbeTestPlatform p;
            ServiceModule m(p.os);
            m.settings.ShutdownTrigger = TriggerClientExtend;
            m.settings.SocketTimeout = 1000;
            SetHost(m, 0, "127.0.0.1");
            EXPECT_EQ(m.HostsCannotBePinged(), !c.opens);
            EXPECT_EQ(m.OpenPingSocket(), c.opens);
            m.OpenLog(LOG);
            EXPECT_TRUE(m.CheckHosts());
            EXPECT_TRUE(m.CheckHosts());
            const std::string log = p.rest.files.Content(m.logFile->logPath);
            EXPECT_EQ(CountOf(log, "--- [127.0.0.1] Power ON!\n"), c.opens ? 2u : 0u) << log;
            EXPECT_EQ(CountOf(log, "--- Hosts not pinged (no ICMP socket): in use!\n"),
                      c.opens ? 0u : 2u)
                << log;
            EXPECT_EQ(CountOf(log, "Warning --- no ICMP socket could be opened"), c.opens ? 0u : 1u)
                << log;
            EXPECT_EQ(log.find("All hosts power OFF!"), std::string::npos) << log;
            m.ClosePingSocket();
        }));
    }
}

// Once a request has gone out on a raw socket, the kernel queues on it only the echo replies
// that carry its identifier: replies of another identifier, sent to the same loopback address
// before and after the request, never reach the queue. For both families.
struct FilterCase {
    const char* name;
    bool v6;
};

TEST(HostProbeNamespace, RawSocketsQueueOnlyTheRepliesThatCarryTheirIdentifier) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for network namespaces";
    NetNamespace ns("filter");
    ASSERT_TRUE(ns.created);
    const FilterCase cases[] = {{"IPv4", false}, {"IPv6", true}};
    constexpr uint16_t kOurs = 0x1234;
    constexpr uint16_t kOthers[] = {0x3412, 0x1235, 0x0034, 0xFFFF};
    ASSERT_TRUE(ns.Run([&] {
        for (const FilterCase& c : cases) {
            SCOPED_TRACE(c.name);
            LinuxIcmp icmp;
            const uintptr_t socket = c.v6 ? icmp.OpenSocket6() : icmp.OpenSocket();
            ASSERT_NE(socket, kInvalidSocket);
            const int family = c.v6 ? AF_INET6 : AF_INET;
            const int fd = ::socket(family, SOCK_RAW | SOCK_CLOEXEC,
                                    c.v6 ? static_cast<int>(IPPROTO_ICMPV6) : IPPROTO_ICMP);
            ASSERT_GE(fd, 0);
            sockaddr_storage to{};
            socklen_t toLength = 0;
            IpAddress loopback;
            if (c.v6) {
                auto& in6 = reinterpret_cast<sockaddr_in6&>(to);
                in6.sin6_family = AF_INET6;
                in6.sin6_addr = in6addr_loopback;
                toLength = sizeof in6;
                loopback.family = kAfInet6;
                std::memcpy(loopback.bytes, &in6addr_loopback, 16);
            } else {
                auto& in = reinterpret_cast<sockaddr_in&>(to);
                in.sin_family = AF_INET;
                in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                toLength = sizeof in;
                loopback = IpAddress{kAfInet, {127, 0, 0, 1}};
            }
            auto forge = [&](uint16_t identifier) {
                uint8_t reply[44];
                MakeEchoReply(reply, identifier, 7);
                if (c.v6) {  // the ICMPv6 type; the kernel sums the message
                    reply[0] = 129;
                    reply[2] = reply[3] = 0;
                }
                return sendto(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&to),
                              toLength) == static_cast<ssize_t>(sizeof reply);
            };
            uint8_t request[44];
            MakeEchoReply(request, kOurs, 1);
            request[0] = c.v6 ? 128 : 8;
            request[2] = request[3] = 0;
            if (!c.v6) {
                const uint32_t sum = IcmpChecksum(request, sizeof request);
                request[2] = static_cast<uint8_t>(sum & 0xFF);
                request[3] = static_cast<uint8_t>(sum >> 8);
            }
            ASSERT_EQ(icmp.SendTo(socket, request, sizeof request, loopback), 44);
            for (uint16_t other : kOthers) ASSERT_TRUE(forge(other));
            ASSERT_TRUE(forge(kOurs)) << "one of ours among them, which passes";

            int ours = 0;
            int foreign = 0;
            for (;;) {
                const uintptr_t sockets[] = {socket};
                if (icmp.WaitReadable(sockets, 1, 300) != 0) break;
                uint8_t datagram[1024];
                IpAddress from;
                const int n = icmp.ReceiveQueued(socket, datagram, sizeof datagram, from);
                if (n == kSocketError) continue;
                const int at = c.v6 ? 0 : (datagram[0] & 0x0F) * 4;
                ASSERT_GE(n, at + 8);
                const uint16_t carried =
                    static_cast<uint16_t>(datagram[at + 4] | (datagram[at + 5] << 8));
                ++(carried == kOurs ? ours : foreign);
            }
            EXPECT_EQ(foreign, 0);
            EXPECT_EQ(ours, 2) << "the kernel's answer and the one forged with our identifier";
            close(fd);
            icmp.CloseSocket(socket);
        }
    }));
}

}  // namespace
