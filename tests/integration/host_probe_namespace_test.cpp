// The host probe on the real ICMP socket inside network namespaces the tests make: a silent
// host behind a veth pair, a name that does not resolve, and the ICMP datagram socket.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "service/service_module.h"
#include "tests/integration/net_namespace.h"
#include "tests/integration/probe_test_platform.h"

namespace {

void SetHost(ServiceModule& m, int slot, const std::string& text) {
    std::snprintf(m.settings.HostName[slot], kNameSize, "%s", text.c_str());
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

}  // namespace
