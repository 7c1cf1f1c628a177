// The host probe on the real ICMP socket against 127.0.0.1: in the machine's own namespace, and
// where a test counts the traffic beside its own, in a network namespace of that test's own, so
// that other work pinging the shared loopback cannot change what it sees.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "service/service_module.h"
#include "tests/integration/net_namespace.h"
#include "tests/integration/probe_test_platform.h"

namespace {

std::string LogOf(ProbeTestPlatform& p, ServiceModule& m) {
    return p.rest.files.Content(m.logFile->logPath);
}

void SetHost(ServiceModule& m, int slot, const char* text) {
    std::snprintf(m.settings.HostName[slot], kNameSize, "%s", text);
}

// True for a datagram that is an ICMP message with another identifier than ours.
bool IsForeign(const std::vector<uint8_t>& d, uint16_t ours) {
    const size_t ihl = static_cast<size_t>(d[0] & 0x0F) * 4;
    if (d.size() < ihl + 8) return false;
    return static_cast<uint16_t>(d[ihl + 4] | (d[ihl + 5] << 8)) != ours;
}

// Another program pinging 127.0.0.1 from its own raw socket, with an identifier of its own.
class ForeignPinger {
public:
    explicit ForeignPinger(uint16_t identifier) : identifier_(identifier) {
        fd_ = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    }
    ~ForeignPinger() {
        Stop();
        if (fd_ >= 0) close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }
    void SendOne() {
        uint8_t request[16] = {8, 0, 0, 0};
        request[4] = static_cast<uint8_t>(identifier_ & 0xFF);
        request[5] = static_cast<uint8_t>(identifier_ >> 8);
        request[6] = static_cast<uint8_t>(sequence_++);
        const uint32_t sum = IcmpChecksum(request, sizeof request);
        request[2] = static_cast<uint8_t>(sum & 0xFF);
        request[3] = static_cast<uint8_t>(sum >> 8);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(fd_, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    void Start() {
        thread_ = std::thread([this] {
            while (!stop_) {
                SendOne();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    uint16_t identifier_;
    int fd_ = -1;
    std::atomic<uint8_t> sequence_{0};  // the test's thread and the pinger's both send
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(HostProbeLoopback, LoopbackAnswersAndIsLoggedPowerOn) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for a raw ICMP socket";
    ProbeTestPlatform p;
    ServiceModule m(p.os);
    m.OpenLog(DBG);
    m.settings.SocketTimeout = 1000;
    SetHost(m, 0, "127.0.0.1");
    ASSERT_TRUE(m.OpenPingSocket());

    EXPECT_TRUE(m.CheckHosts());
    EXPECT_NE(LogOf(p, m).find("--- [127.0.0.1] Power ON!\n"), std::string::npos) << LogOf(p, m);
    EXPECT_TRUE(p.clock.sleeps.empty());
    ASSERT_EQ(p.icmp.sends.size(), 1u);
    EXPECT_EQ(p.icmp.sends[0].result, kEchoRequestLength);
    // On loopback the machine's own request passes the raw socket too; its filter lets only
    // echo replies be queued.
    ASSERT_FALSE(p.icmp.received.empty());
    for (const std::vector<uint8_t>& d : p.icmp.received) {
        ASSERT_GE(d.size(), 28u);
        EXPECT_EQ(d[static_cast<size_t>(d[0] & 0x0F) * 4], 0) << "only echo replies are queued";
    }
    EXPECT_EQ(m.ClosePingSocket(), 0);
}

// Without a socket nothing goes out and nothing is seen off: the step counts as in use.
TEST(HostProbeLoopback, ClosedSocketSendsNothingAndCountsAsUse) {
    ProbeTestPlatform p;
    ServiceModule m(p.os);
    m.OpenLog(DBG);
    SetHost(m, 2, "127.0.0.1");
    SetHost(m, 9, "127.0.0.2");
    ASSERT_EQ(m.pingSocket, kInvalidSocket);

    EXPECT_TRUE(m.CheckHosts());
    EXPECT_TRUE(p.icmp.sends.empty());
    const std::string log = LogOf(p, m);
    EXPECT_EQ(log.find("sendto()"), std::string::npos) << log;
    EXPECT_EQ(log.find("All hosts power OFF!"), std::string::npos) << log;
    EXPECT_NE(log.find("--- Hosts not pinged (no ICMP socket): in use!\n"), std::string::npos)
        << log;
    EXPECT_TRUE(p.clock.sleeps.empty());
}

TEST(HostProbeLoopback, UnrelatedTrafficDoesNotMakeAnAnsweringHostLookSilent) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for raw ICMP sockets";
    NetNamespace ns("foreign");
    ASSERT_TRUE(ns.created);
    ASSERT_TRUE(ns.Run([&] {
        ProbeTestPlatform p;
        ServiceModule m(p.os);
        m.OpenLog(DBG);
        m.settings.SocketTimeout = 1000;
        SetHost(m, 0, "127.0.0.1");
        ASSERT_TRUE(m.OpenPingSocket());
        ForeignPinger other(static_cast<uint16_t>(p.Identifier() ^ 0x5A5A));
        ASSERT_TRUE(other.Ok());
        other.Start();

        constexpr int kRounds = 20;
        int answered = 0;
        for (int round = 0; round < kRounds; ++round) {
            // Foreign requests and their replies queue up right before our own request goes out.
            other.SendOne();
            other.SendOne();
            if (m.CheckHosts()) ++answered;
        }
        other.Stop();
        EXPECT_EQ(answered, kRounds);
        size_t foreign = 0;
        for (const std::vector<uint8_t>& d : p.icmp.received)
            foreign += IsForeign(d, p.Identifier());
        EXPECT_GT(foreign, 0u) << "the foreign traffic never reached the probe's socket";
        EXPECT_TRUE(p.clock.sleeps.empty());
        m.ClosePingSocket();
    }));
}

// 300 UDP datagrams to a closed port of 127.0.0.1 just before the pass: each brings a
// port-unreachable, more than an unfiltered raw socket's queue holds.
TEST(HostProbeLoopback, AQueueFullOfPortUnreachablesDoesNotHideTheAnswer) {
    if (!IsRoot()) GTEST_SKIP() << "needs root for raw ICMP sockets";
    NetNamespace ns("unreach");
    ASSERT_TRUE(ns.created);
    ASSERT_TRUE(ns.Run([&] {
        ProbeTestPlatform p;
        ServiceModule m(p.os);
        m.OpenLog(DBG);
        m.settings.SocketTimeout = 1000;
        SetHost(m, 0, "127.0.0.1");
        ASSERT_TRUE(m.OpenPingSocket());
        // A raw socket without a filter beside it shows that the notices did arrive.
        const int witness = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        ASSERT_GE(witness, 0);

        // A port that nothing listens on: taken from the system, then given back.
        const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(udp, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof to;
        ASSERT_EQ(bind(udp, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        ASSERT_EQ(getsockname(udp, reinterpret_cast<sockaddr*>(&to), &length), 0);
        close(udp);
        const int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(sender, 0);
        for (int i = 0; i < 300; ++i) {
            const char byte = 'x';
            sendto(sender, &byte, 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        close(sender);

        int unreachables = 0;
        uint8_t buffer[1024];
        for (;;) {
            const ssize_t n = recv(witness, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0) break;
            if (n >= 21 && buffer[(buffer[0] & 0x0F) * 4] == 3) ++unreachables;
        }
        close(witness);
        EXPECT_GE(unreachables, 200) << "the flood did not happen as the test needs";

        EXPECT_TRUE(m.CheckHosts());
        EXPECT_NE(LogOf(p, m).find("--- [127.0.0.1] Power ON!\n"), std::string::npos)
            << LogOf(p, m);
        m.ClosePingSocket();
    }));
}

}  // namespace
