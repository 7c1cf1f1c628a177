// The host probe over a scripted ICMP socket: the request on the wire, the order of the slots,
// the pauses, the sequence numbers, the passing over of foreign datagrams and the log lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/unit/icmp_datagram.h"
#include "tests/unit/log_lines.h"

namespace {

class HostProbe : public ::testing::Test {
protected:
    void SetUp() override {
        module.OpenLog(DBG);
        module.settings.SocketTimeout = 1000;
    }

    void Host(int slot, const char* name, uint32_t address) {
        std::snprintf(module.settings.HostName[slot], kNameSize, "%s", name);
        fake.icmp.hosts[name] = address;
    }
    void Unresolvable(int slot, const char* name) {
        std::snprintf(module.settings.HostName[slot], kNameSize, "%s", name);
    }
    uint16_t Ours() const { return static_cast<uint16_t>(fake.runtime.processId & 0xFFFF); }
    std::vector<uint8_t> OurReply(uint16_t sequence = 0) {
        return MakeDatagram({20, 0, Ours(), sequence, 44});
    }

    std::vector<LogLine> Lines() {
        std::vector<LogLine> lines;
        for (const std::string& line : SplitLines(fake.files.Content(module.logFile->logPath))) {
            lines.push_back(ParseLogLine(line));
            EXPECT_TRUE(lines.back().ok) << line;
        }
        return lines;
    }

    static uint16_t Sequence(const FakeIcmp::Sent& s) {
        return static_cast<uint16_t>(s.bytes[6] | (s.bytes[7] << 8));
    }

    FakePlatform fake;
    ServiceModule module{fake.os};
};

TEST_F(HostProbe, RequestCarriesTheFieldsLeastSignificantByteFirst) {
    fake.runtime.processId = 700;
    fake.clock.ms_ = 1000;
    ServiceModule::echoSequence = 1;
    Host(0, "client", 0x0100007F);
    ASSERT_TRUE(module.OpenPingSocket());
    module.CheckHosts();

    std::vector<uint8_t> expected = {0x08, 0x00, 0xFE, 0xA4, 0xBC, 0x02, 0x01, 0x00,
                                     0xE8, 0x03, 0x00, 0x00};
    expected.insert(expected.end(), 32, 0x45);
    ASSERT_EQ(fake.icmp.sent.size(), 1u);
    EXPECT_EQ(fake.icmp.sent[0].bytes, expected);
    EXPECT_EQ(fake.icmp.sent[0].to.family, kAfInet);
    EXPECT_EQ(fake.icmp.sent[0].to.port, 0);
    EXPECT_EQ(fake.icmp.sent[0].to.address, 0x0100007Fu);
    EXPECT_EQ(ServiceModule::echoSequence, 2);
}

TEST_F(HostProbe, SequenceRunsOnAcrossSlotsAndCallsAndWrapsAfter65535) {
    Host(0, "a", 1);
    Host(7, "b", 2);
    ASSERT_TRUE(module.OpenPingSocket());
    const uint16_t start = 65534;
    ServiceModule::echoSequence = start;
    module.CheckHosts();
    module.CheckHosts();

    ASSERT_EQ(fake.icmp.sent.size(), 4u);
    for (size_t i = 0; i < fake.icmp.sent.size(); ++i) {
        SCOPED_TRACE(i);
        const FakeIcmp::Sent& s = fake.icmp.sent[i];
        EXPECT_EQ(Sequence(s), static_cast<uint16_t>(start + i));
        const uint32_t stamp = s.bytes[8] | (s.bytes[9] << 8) | (s.bytes[10] << 16) |
                               (static_cast<uint32_t>(s.bytes[11]) << 24);
        EXPECT_EQ(stamp, static_cast<uint32_t>(s.atMs));
        EXPECT_EQ(IcmpChecksum(s.bytes.data(), 44), 0u) << "a receiver must find it sound";
    }
    EXPECT_EQ(Sequence(fake.icmp.sent[2]), 0);
}

TEST_F(HostProbe, EmptySlotsSendNothingAndMakeNoPause) {
    ASSERT_TRUE(module.OpenPingSocket());
    module.lapMinutes = 5;
    EXPECT_FALSE(module.CheckHosts());
    EXPECT_TRUE(fake.icmp.sent.empty());
    EXPECT_TRUE(fake.icmp.lookups.empty());
    EXPECT_TRUE(fake.clock.sleeps.empty());
    const std::vector<LogLine> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].tag, "LOG");
    EXPECT_EQ(lines[0].body, "     LapTime=[  5,  0, 0] --- All hosts power OFF!\n");
}

TEST_F(HostProbe, FirstAnsweringSlotEndsTheProbeWithoutAPause) {
    Host(3, "client-3", 3);
    Host(4, "client-4", 4);
    fake.icmp.answers.push_back({{OurReply(), 5}});
    ASSERT_TRUE(module.OpenPingSocket());
    module.lapMinutes = 12;
    module.extendMinutes = 3;
    module.idleMinutes = 4;

    EXPECT_TRUE(module.CheckHosts());
    ASSERT_EQ(fake.icmp.sent.size(), 1u);
    EXPECT_EQ(fake.icmp.sent[0].to.address, 3u);
    EXPECT_EQ(fake.icmp.lookups, std::vector<std::string>{"client-3"});
    EXPECT_TRUE(fake.clock.sleeps.empty());
    const std::vector<LogLine> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].tag, "LOG");
    EXPECT_EQ(lines[0].body, "     LapTime=[ 12,  3, 4] --- [client-3] Power ON!\n");
}

TEST_F(HostProbe, FailedSlotsPauseAndWriteNoLine) {
    const uint32_t timeouts[] = {1000, 250};
    for (uint32_t timeout : timeouts) {
        SCOPED_TRACE(timeout);
        FakePlatform fresh;
        ServiceModule m(fresh.os);
        m.settings.SocketTimeout = static_cast<int32_t>(timeout);
        std::snprintf(m.settings.HostName[0], kNameSize, "nowhere");        // resolves not
        std::snprintf(m.settings.HostName[1], kNameSize, "silent");         // never answers
        fresh.icmp.hosts["silent"] = 1;
        std::snprintf(m.settings.HostName[2], kNameSize, "198.51.100.7");   // dotted, answers
        fresh.icmp.dotted["198.51.100.7"] = 0x076433C6;
        fresh.icmp.answers.push_back({});
        fresh.icmp.answers.push_back({{MakeDatagram({20, 0, 700, 0, 44}), 7}});
        ASSERT_TRUE(m.OpenPingSocket());
        m.OpenLog(DBG);
        const uint16_t before = ServiceModule::echoSequence;
        const uint64_t startMs = fresh.clock.ms_;

        EXPECT_TRUE(m.CheckHosts());
        ASSERT_EQ(fresh.icmp.sent.size(), 2u);
        EXPECT_EQ(Sequence(fresh.icmp.sent[0]), static_cast<uint16_t>(before + 1));
        EXPECT_EQ(Sequence(fresh.icmp.sent[1]), static_cast<uint16_t>(before + 2));
        EXPECT_EQ(fresh.icmp.sent[1].to.family, kAfInet);
        EXPECT_EQ(fresh.icmp.sent[1].to.address, 0x076433C6u);
        EXPECT_EQ(fresh.clock.sleeps, (std::vector<uint32_t>{100, 100}));
        // The silent host costs one time-out; the answer came 7 ms after its request.
        EXPECT_EQ(fresh.icmp.sent[1].atMs - fresh.icmp.sent[0].atMs, timeout + 100);
        EXPECT_EQ(fresh.clock.ms_ - startMs, timeout + 100 + 100 + 7);
        const std::string log = fresh.files.Content(m.logFile->logPath);
        EXPECT_EQ(log.find("Error"), std::string::npos);
        EXPECT_NE(log.find("--- [198.51.100.7] Power ON!\n"), std::string::npos);
    }
}

TEST_F(HostProbe, ClosedSocketWritesTheSendtoLinePerResolvableSlot) {
    Host(0, "alpha", 1);
    Unresolvable(1, "nowhere");
    Host(2, "beta", 2);
    ASSERT_EQ(module.pingSocket, kInvalidSocket);

    EXPECT_FALSE(module.CheckHosts());
    EXPECT_TRUE(fake.icmp.sent.empty());
    EXPECT_EQ(fake.clock.sleeps, (std::vector<uint32_t>{100, 100, 100}));
    const std::vector<LogLine> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].tag, "ERR");
    EXPECT_EQ(lines[0].body, "     Error --- sendto(); function error! host=[alpha]\n");
    EXPECT_EQ(lines[1].tag, "ERR");
    EXPECT_EQ(lines[1].body, "     Error --- sendto(); function error! host=[beta]\n");
    EXPECT_EQ(lines[2].body, "     LapTime=[  0,  0, 0] --- All hosts power OFF!\n");
}

struct ExchangeCase {
    const char* name;
    std::vector<FakeIcmp::Arrival> arrivals;  // our identifier is 700
    bool answered;
};

TEST_F(HostProbe, ForeignDatagramsArePassedOverUntilTheTimeOut) {
    const std::vector<uint8_t> ownRequest = MakeDatagram({20, 8, 700, 0, 44});
    const std::vector<uint8_t> otherReply = MakeDatagram({20, 0, 4242, 0, 44});
    const std::vector<uint8_t> unreachable = MakeDatagram({20, 3, 0, 0, 36});
    const std::vector<uint8_t> truncated = MakeDatagram({20, 0, 700, 0, 4});
    const std::vector<uint8_t> badHeader = MakeDatagram({12, 0, 700, 0, 44});
    const std::vector<uint8_t> ours = MakeDatagram({24, 0, 700, 0, 44});
    const std::vector<uint8_t> oursLate = MakeDatagram({20, 0, 700, 31337, 44});
    const ExchangeCase cases[] = {
        {"our reply after all kinds of noise",
         {{ownRequest, 0}, {otherReply, 1}, {unreachable, 30}, {truncated, 31}, {badHeader, 32},
          {ours, 40}},
         true},
        {"a reply to an earlier request, with our identifier", {{otherReply, 2}, {oursLate, 9}},
         true},
        {"noise only", {{ownRequest, 0}, {otherReply, 400}}, false},
        {"noise that runs to the time-out", {{otherReply, 10}, {otherReply, 1000}}, false},
        {"our reply just after the time-out", {{otherReply, 10}, {ours, 1001}}, false},
    };
    for (const ExchangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fresh;
        ServiceModule m(fresh.os);
        m.settings.SocketTimeout = 1000;
        std::snprintf(m.settings.HostName[0], kNameSize, "client");
        fresh.icmp.hosts["client"] = 1;
        fresh.icmp.answers.push_back(c.arrivals);
        ASSERT_TRUE(m.OpenPingSocket());

        EXPECT_EQ(m.PingHost("client"), c.answered);
        const uint64_t sentAt = fresh.icmp.sent.at(0).atMs;
        const uint64_t elapsed = fresh.clock.ms_ - sentAt;
        // Every further read waited only for what was left of the one time-out.
        std::vector<uint32_t> expectedTimeouts = {1000};
        uint64_t arrivalsRead = 0;
        for (const FakeIcmp::Arrival& a : c.arrivals) {
            if (a.afterSendMs > 1000) break;
            ++arrivalsRead;
            const bool last = c.answered && &a == &c.arrivals.back();
            if (!last && a.afterSendMs < 1000)
                expectedTimeouts.push_back(static_cast<uint32_t>(1000 - a.afterSendMs));
        }
        if (expectedTimeouts.size() > 1) expectedTimeouts.push_back(1000);  // put back
        EXPECT_EQ(fresh.icmp.receiveTimeouts, expectedTimeouts);
        if (c.answered) {
            EXPECT_EQ(elapsed, c.arrivals.back().afterSendMs);
        } else {
            EXPECT_EQ(elapsed, 1000u) << "a silent exchange costs one time-out in all";
        }
        EXPECT_EQ(fresh.icmp.Pending(), c.arrivals.size() - arrivalsRead);
    }
}

TEST_F(HostProbe, ALateReplyLeftQueuedCountsForTheNextHost) {
    Host(0, "slow", 1);
    Host(1, "next", 2);
    fake.icmp.answers.push_back({{OurReply(0), 1500}});  // after the time-out
    fake.icmp.answers.push_back({});                      // the next host stays silent
    ASSERT_TRUE(module.OpenPingSocket());
    EXPECT_TRUE(module.CheckHosts());
    EXPECT_EQ(fake.icmp.sent.size(), 2u);
    EXPECT_NE(fake.files.Content(module.logFile->logPath).find("--- [next] Power ON!\n"),
              std::string::npos);
}

struct OpenCase {
    const char* name;
    int startupResult;
    bool failOpen, failReceive, failSend;
    const char* errorBody;  // nullptr when the socket opens
    size_t closes;
    size_t sendTimeoutsSet;
};

TEST_F(HostProbe, OpenPingSocketLogsTheFailingStep) {
    const OpenCase cases[] = {
        {"opens", 0, false, false, false, nullptr, 0, 1},
        {"start-up fails", 10091, false, false, false,
         "     Error --- WSAStartup(); function error!\n", 0, 0},
        {"socket fails", 0, true, false, false, "     Error --- socket(); function error!\n", 0, 0},
        {"receive time-out fails", 0, false, true, false,
         "     Error --- setsockopt(); function error!\n", 1, 0},
        {"send time-out fails", 0, false, false, true,
         "     Error --- setsockopt(); function error!\n", 1, 0},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fresh;
        ServiceModule m(fresh.os);
        m.OpenLog(DBG);
        m.settings.SocketTimeout = 1500;
        fresh.icmp.startupResult = c.startupResult;
        fresh.icmp.failOpen = c.failOpen;
        fresh.icmp.failReceiveTimeout = c.failReceive;
        fresh.icmp.failSendTimeout = c.failSend;

        EXPECT_EQ(m.OpenPingSocket(), c.errorBody == nullptr);
        EXPECT_EQ(fresh.icmp.startupVersions, std::vector<uint16_t>{0x0102});
        EXPECT_EQ(fresh.icmp.closed.size(), c.closes);
        EXPECT_EQ(fresh.icmp.sendTimeouts.size(), c.sendTimeoutsSet);
        for (uint32_t t : fresh.icmp.receiveTimeouts) EXPECT_EQ(t, 1500u);
        for (uint32_t t : fresh.icmp.sendTimeouts) EXPECT_EQ(t, 1500u);
        EXPECT_EQ(m.pingSocket == kInvalidSocket, c.errorBody != nullptr);
        EXPECT_TRUE(fresh.icmp.openSockets.empty() || c.errorBody == nullptr);
        const std::string log = fresh.files.Content(m.logFile->logPath);
        if (c.errorBody == nullptr) {
            EXPECT_TRUE(log.empty());
        } else {
            EXPECT_NE(log.find(std::string("-ERR- ")), std::string::npos);
            EXPECT_EQ(log.substr(log.find("):") + 2), c.errorBody);
        }
    }
}

TEST_F(HostProbe, ClosePingSocketClosesAndForgetsTheSocket) {
    ASSERT_TRUE(module.OpenPingSocket());
    const uintptr_t opened = module.pingSocket;
    EXPECT_EQ(module.ClosePingSocket(), 0);
    EXPECT_EQ(module.pingSocket, kInvalidSocket);
    EXPECT_EQ(fake.icmp.closed, std::vector<uintptr_t>{opened});
    EXPECT_FALSE(fake.icmp.IsOpen(opened));
}

}  // namespace
