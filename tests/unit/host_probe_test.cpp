// The host probe over scripted ICMP sockets: the requests on the wire, the one-time-out pass and
// its decision by the lowest answering slot, the sequence numbers, which replies count, IPv6,
// the stop that abandons a pass, and the log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/unit/icmp_datagram.h"
#include "tests/unit/log_lines.h"

namespace {

// An ICMPv6 message as a raw ICMPv6 socket hands it up: no IP header in front.
size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    // Each search restarts one character after the last hit, so overlapping matches count: "aa" is
    // found twice in "aaa". Callers pass whole phrases, for which this equals the number of log
    // lines that hold them.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Yields 64 bytes: a 20-byte IPv4 header, then 44 bytes of ICMP with type 0. The flood test uses
// it to give the answer of its second pass that pass's own sequence number.
std::vector<uint8_t> OurReplyFor(uint16_t identifier, uint16_t sequence) {
    return MakeDatagram({20, 0, identifier, sequence, 44});
}

std::vector<uint8_t> Echo6(uint8_t type, uint16_t identifier, uint16_t sequence) {
    // Starts from 44 bytes of 0x45 and overwrites only the first eight, so the payload, time stamp
    // included, stays filler. Identifier and sequence go low byte first, as the probe sends them:
    // 700 (0x02BC) becomes BC 02.
    std::vector<uint8_t> bytes(44, 0x45);
    bytes[0] = type;
    bytes[1] = bytes[2] = bytes[3] = 0;
    bytes[4] = static_cast<uint8_t>(identifier & 0xFF);
    bytes[5] = static_cast<uint8_t>(identifier >> 8);
    bytes[6] = static_cast<uint8_t>(sequence & 0xFF);
    bytes[7] = static_cast<uint8_t>(sequence >> 8);
    return bytes;
}

// Gives each test its own fake platform and module. ServiceModule::echoSequence is static and
// outlives them, so a test that checks or forges sequence numbers sets it first or reads its
// current value. Table tests build a platform and a module per row instead, so that no log, clock
// or socket state passes between rows.
class HostProbe : public ::testing::Test {
protected:
    // Lines() and Log() read through module.logFile, so the log is opened here. The time-out is
    // set before a test calls OpenPingSocket, which hands it to the sockets, and CheckHosts, which
    // waits by it.
    void SetUp() override {
        module.OpenLog(DBG);
        module.settings.SocketTimeout = 1000;
    }

    // Lists the name in the settings and makes it resolvable to an IPv4 address in the fake. The
    // setting is cut to kNameSize but the fake's key is not, so a longer name would no longer
    // match its own entry.
    void Host(int slot, const char* name, uint32_t address) {
        std::snprintf(module.settings.HostName[slot], kNameSize, "%s", name);
        fake.icmp.hosts[name] = address;
    }
    // Enters the name in the IPv6 table alone, so a lookup finds no IPv4 address for it. A name
    // with both families needs an entry in both tables, as in the dual-family test.
    void Host6(int slot, const char* name, uint8_t last) {
        std::snprintf(module.settings.HostName[slot], kNameSize, "%s", name);
        fake.icmp.hosts6[name] = FakeIcmp::V6(last);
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
            // A non-fatal check, because googletest's ASSERT macros need a function that returns
            // void. A malformed line fails the test but is still returned, so line counts stay
            // true.
            EXPECT_TRUE(lines.back().ok) << line;
        }
        return lines;
    }

    std::string Log() { return fake.files.Content(module.logFile->logPath); }

    // Sent bytes begin at the ICMP header, so the sequence sits at offsets 6 and 7, low byte
    // first. The message must have at least 8 bytes, which the callers' 44-byte requests do.
    static uint16_t Sequence(const FakeIcmp::Sent& s) {
        return static_cast<uint16_t>(s.bytes[6] | (s.bytes[7] << 8));
    }

    // Declared before the module because the module is built on fake.os. Members are destroyed in
    // reverse order, so the platform also outlives the module; swapping the two would break both
    // ends.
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

    // 700 is 0x02BC, sent as BC 02; sequence 1 is 01 00; the clock's 1000 ms is 0x3E8, sent as E8
    // 03 00 00. Read as big-endian words with a zero checksum, the 44 bytes add up to 0x60155,
    // which folds to 0x015B; its complement 0xFEA4 goes out as FE A4.
    std::vector<uint8_t> expected = {0x08, 0x00, 0xFE, 0xA4, 0xBC, 0x02,
                                     0x01, 0x00, 0xE8, 0x03, 0x00, 0x00};
    expected.insert(expected.end(), 32, 0x45);
    // Fatal, because the checks below index sent[0]. No answer is scripted, so the pass itself
    // finds nobody; only the request matters here.
    ASSERT_EQ(fake.icmp.sent.size(), 1u);
    EXPECT_EQ(fake.icmp.sent[0].bytes, expected);
    EXPECT_EQ(fake.icmp.sent[0].to.family, kAfInet);
    EXPECT_EQ(fake.icmp.sent[0].Address(), 0x0100007Fu);
    EXPECT_EQ(fake.icmp.sent[0].socket, module.pingSocket);
    EXPECT_EQ(ServiceModule::echoSequence, 2);
}

// Two listed slots and two passes make four requests, numbered 65534, 65535, 0 and 1. The empty
// slots between 0 and 7 use up no number.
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
        // The cast wraps the expected value just as the 16-bit counter does: 65534 + 2 is 65536,
        // which becomes 0.
        EXPECT_EQ(Sequence(s), static_cast<uint16_t>(start + i));
        EXPECT_EQ(s.Address(), i % 2 == 0 ? 1u : 2u) << "slot order within each pass";
        const uint32_t stamp = s.bytes[8] | (s.bytes[9] << 8) | (s.bytes[10] << 16) |
                               (static_cast<uint32_t>(s.bytes[11]) << 24);
        // The time stamp in bytes 8 to 11 is the fake clock's reading at the moment of sending,
        // cut to 32 bits.
        EXPECT_EQ(stamp, static_cast<uint32_t>(s.atMs));
        // Summing a message together with its own checksum gives all ones, whose complement is
        // zero. A wrong byte order or a field changed after summing would leave something else.
        EXPECT_EQ(IcmpChecksum(s.bytes.data(), 44), 0u) << "a receiver must find it sound";
    }
    EXPECT_EQ(Sequence(fake.icmp.sent[2]), 0);
}

TEST_F(HostProbe, EmptySlotsSendNothingAndMakeNoPause) {
    ASSERT_TRUE(module.OpenPingSocket());
    // Comes back as the first LapTime field in the log line, padded to three places, which ties
    // that field to lapMinutes.
    module.lapMinutes = 5;
    const uint64_t startMs = fake.clock.ms_;
    EXPECT_FALSE(module.CheckHosts());
    EXPECT_TRUE(fake.icmp.sent.empty());
    EXPECT_TRUE(fake.icmp.lookups.empty());
    // With no host listed the step must neither look up, send, sleep nor wait out the time-out;
    // the unchanged clock proves the last.
    EXPECT_TRUE(fake.clock.sleeps.empty());
    EXPECT_EQ(fake.clock.ms_, startMs);
    const std::vector<LogLine> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].tag, "LOG");
    EXPECT_EQ(lines[0].body, "     LapTime=[  5,  0, 0] --- All hosts power OFF!\n");
}

// Every host is sent its request at once; the lowest slot that answers within the one
// time-out decides, and the pass ends as soon as no lower slot can still answer.
struct PassCase {
    const char* name;
    std::vector<int64_t> answerAfterMs;  // per slot 0, 1, 2: -1 silent, -2 does not resolve
    const char* logged;                  // the host in "[%s] Power ON!", nullptr for none
    uint64_t passMs;                     // from the sends to the decision
};

// Traced for {300, 5, -1}: h1 answers at 5 ms, but h0 could still answer and ranks lower, so the
// pass waits; h0's reply at 300 ms settles it, and h2 is not waited for. For {-1, 5, -1} the
// silent h0 holds the decision until 1000 ms. For {-2, 5, -1} h0 was never asked, so h1 decides at
// 5 ms.
TEST_F(HostProbe, TheLowestAnsweringSlotDecidesWithinOneTimeOut) {
    const PassCase cases[] = {
        {"the first answers", {5, 3, 1}, "h0", 5},
        {"a higher slot answers first, the lowest later", {300, 5, -1}, "h0", 300},
        {"a lower slot stays silent", {-1, 5, -1}, "h1", 1000},
        {"a lower slot does not resolve", {-2, 5, -1}, "h1", 5},
        {"the only answer is just too late", {1001, -1, -2}, nullptr, 1000},
        {"all silent", {-1, -1, -1}, nullptr, 1000},
        {"nothing resolves", {-2, -2, -2}, nullptr, 0},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fresh;
        ServiceModule m(fresh.os);
        m.settings.SocketTimeout = 1000;
        fresh.runtime.processId = 700;
        ServiceModule::echoSequence = 40;
        for (size_t slot = 0; slot < c.answerAfterMs.size(); ++slot) {
            // Appended: GCC 12 takes `"h" + text` for an overlapping copy (-Wrestrict).
            const std::string name = std::string("h").append(std::to_string(slot));
            // Uses settings slots 0, 2 and 4, so the order must hold across empty slots too. The
            // sequence numbers still run 40, 41, 42 without gaps.
            std::snprintf(m.settings.HostName[slot * 2], kNameSize, "%s", name.c_str());
            // Skips the scripted answers as well as the address. The fake's answer lists go with
            // the requests really sent, so an entry for an unresolved name would shift the later
            // answers onto the wrong hosts.
            if (c.answerAfterMs[slot] == -2) continue;
            fresh.icmp.hosts[name] = static_cast<uint32_t>(slot + 1);
            std::vector<FakeIcmp::Arrival> arrivals;
            const uint16_t sequence = static_cast<uint16_t>(40 + slot);
            if (c.answerAfterMs[slot] >= 0)
                arrivals.push_back({MakeDatagram({20, 0, 700, sequence, 44}),
                                    static_cast<uint64_t>(c.answerAfterMs[slot])});
            fresh.icmp.answers.push_back(arrivals);
        }
        ASSERT_TRUE(m.OpenPingSocket());
        m.OpenLog(DBG);
        const uint64_t startMs = fresh.clock.ms_;

        EXPECT_EQ(m.CheckHosts(), c.logged != nullptr);
        // 40 plus three listed slots is 43, also in the rows where a name does not resolve: a
        // listed slot takes its number whether or not a request goes out.
        EXPECT_EQ(ServiceModule::echoSequence, 43) << "one sequence per listed slot";
        // Equal send times show that no request waits for an earlier host's reply, which is what
        // keeps a pass to one time-out however many hosts are listed.
        for (const FakeIcmp::Sent& s : fresh.icmp.sent) EXPECT_EQ(s.atMs, startMs);
        EXPECT_EQ(fresh.clock.ms_ - startMs, c.passMs);
        EXPECT_TRUE(fresh.clock.sleeps.empty());
        const std::string log = fresh.files.Content(m.logFile->logPath);
        const std::string line = c.logged != nullptr
                                     ? std::string("] --- [") + c.logged + "] Power ON!\n"
                                     : std::string("] --- All hosts power OFF!\n");
        EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_EQ(log.find("Error"), std::string::npos);
        // Exactly one line: the decision. Neither an unresolved name nor a reply that comes too
        // late adds a line of its own.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    }
}

TEST_F(HostProbe, NamesResolveTogetherAndCostTheSlowestOnce) {
    for (int slot = 0; slot < 20; ++slot) {
        const std::string name = "slow" + std::to_string(slot);
        Host(slot, name.c_str(), static_cast<uint32_t>(slot + 1));
        // Delays run from 400 to 419 ms. Resolved one after another they would cost 8,190 ms;
        // resolved together they cost 419, and the silent hosts then add one time-out, 1,419 in
        // all.
        fake.icmp.resolveDelayMs[name] = 400 + static_cast<uint64_t>(slot);
    }
    ASSERT_TRUE(module.OpenPingSocket());
    const uint64_t startMs = fake.clock.ms_;
    EXPECT_FALSE(module.CheckHosts());
    EXPECT_EQ(fake.icmp.resolveCalls, 1);
    EXPECT_EQ(fake.icmp.lookups.size(), 20u);
    EXPECT_EQ(fake.icmp.sent.size(), 20u);
    EXPECT_EQ(fake.clock.ms_ - startMs, 419u + 1000u) << "the slowest name, then one time-out";
}

// However the socket came to be missing, the host step cannot look: it counts as in use, says
// so in a line of its own every step and why once a run, and the living status names it. With no
// host listed there is nothing to look at, and nothing to say.
struct NoSocketCase {
    const char* name;
    int startupResult;
    bool failOpen, failReceive, failSend;
    bool opened;  // OpenPingSocket is called at all
    bool listed;  // a host is listed
};

// Each row calls CheckHosts twice, so what is said at every step and what is said once a run can
// be told apart by counting. The row without a listed host shows that a missing socket alone does
// not make the step count as in use.
TEST_F(HostProbe, AProbeWithoutASocketCountsAsUseAndSaysWhyOnce) {
    const NoSocketCase cases[] = {
        {"never opened", 0, false, false, false, false, true},
        {"start-up fails", 10091, false, false, false, true, true},
        {"socket refused", 0, true, false, false, true, true},
        {"receive time-out fails", 0, false, true, false, true, true},
        {"send time-out fails", 0, false, false, true, true, true},
        {"socket refused, no host listed", 0, true, false, false, true, false},
    };
    for (const NoSocketCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fresh;
        ServiceModule m(fresh.os);
        m.LoadScheduleTexts(1);
        m.settings.SocketTimeout = 1000;
        m.settings.ShutdownTrigger = TriggerClientExtend;
        fresh.icmp.startupResult = c.startupResult;
        fresh.icmp.failOpen = c.failOpen;
        fresh.icmp.failReceiveTimeout = c.failReceive;
        fresh.icmp.failSendTimeout = c.failSend;
        if (c.listed) {
            std::snprintf(m.settings.HostName[3], kNameSize, "client");
            fresh.icmp.hosts["client"] = 0x0100007F;
        }
        if (c.opened) {
            EXPECT_FALSE(m.OpenPingSocket());
            // OpenPingSocket already records the missing socket in hostLook, before any pass has
            // run, but only if a host is listed.
            EXPECT_EQ(m.hostLook == HostLook::NoSocket, c.listed) << "known from the start";
        }
        m.OpenLog(LOG);
        m.Mode = ModeExtend;

        EXPECT_EQ(m.CheckHosts(), c.listed);
        EXPECT_EQ(m.CheckHosts(), c.listed) << "every step, not only the first";
        // A pass without a socket is a decision, not an abandoned one; the flag is kept for a
        // stop.
        EXPECT_FALSE(m.hostPassAbandoned);
        EXPECT_TRUE(fresh.icmp.sent.empty());
        const std::string log = fresh.files.Content(m.logFile->logPath);
        const size_t warnings = CountOf(log, "-WRN-");
        EXPECT_EQ(warnings, c.listed ? 1u : 0u) << log;
        // Compared with the number of all warnings, so the one warning found must be this one and
        // no other may stand beside it.
        EXPECT_EQ(CountOf(log, "Warning --- no ICMP socket could be opened"), warnings) << log;
        EXPECT_EQ(CountOf(log, "--- Hosts not pinged (no ICMP socket): in use!\n"),
                  c.listed ? 2u : 0u)
            << log;
        // Without a listed host both steps log the ordinary result, hence two lines. With one,
        // that line must not appear at all, since nobody was asked.
        EXPECT_EQ(CountOf(log, "All hosts power OFF!"), c.listed ? 0u : 2u) << log;
        EXPECT_EQ(log.find("sendto()"), std::string::npos) << log;

        m.PublishLivingStatus();
        // Fatal, because back() on an empty list is undefined.
        ASSERT_FALSE(fresh.dispatcher.statuses.empty());
        const std::string note = FakeStrings::Row(kStringHostsNotPinged);
        const std::string& status = fresh.dispatcher.statuses.back();
        EXPECT_EQ(status.find(note) != std::string::npos, c.listed) << status;
    }
}

// A reader that cannot keep up (each receive costs a millisecond here, so 1,000 datagrams fill a
// time-out) leaves the pass unable to say that no answer came: it counts as in use, said once.
// What can be read in time decides as before: the answer among the noise, or silence.
struct FloodCase {
    const char* name;
    int noiseBefore;  // replies of ours to no request of this pass, queued as the pass begins
    bool answer;      // the host's own reply comes, behind the noise
    bool expected;
    const char* line;
};

// At 1 ms per receive, 100 datagrams take about 100 ms and leave time for an answer or for real
// silence. 5,000 would need five seconds against a time-out of one, so the pass ends with replies
// unread and counts as in use, whether or not the host's answer lies among them.
TEST_F(HostProbe, APassThatCannotReadAllInTimeCountsAsUse) {
    const FloodCase cases[] = {
        {"noise read in time, silent host", 100, false, false, "All hosts power OFF!"},
        {"noise read in time, the answer behind it", 100, true, true, "[client] Power ON!"},
        {"more noise than a time-out can read", 5000, false, true,
         "Host replies not all read in time: in use!"},
        {"the answer buried under more than can be read", 5000, true, true,
         "Host replies not all read in time: in use!"},
    };
    for (const FloodCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fresh;
        ServiceModule m(fresh.os);
        m.settings.SocketTimeout = 1000;
        std::snprintf(m.settings.HostName[0], kNameSize, "client");
        fresh.icmp.hosts["client"] = 0x0100007F;
        // The ICMP identifier is 16 bits wide, so only the low half of the process id fits. The
        // noise carries it too, and is told from an answer by its sequence alone.
        const uint16_t ours = static_cast<uint16_t>(fresh.runtime.processId & 0xFFFF);
        ASSERT_TRUE(m.OpenPingSocket());
        m.OpenLog(LOG);
        fresh.icmp.msPerReceive = 1;
        // The noise arrives with the request, ahead of the answer; the read-off before the pass
        // finds nothing yet.
        std::vector<FakeIcmp::Arrival> arrivals;
        for (int i = 0; i < c.noiseBefore; ++i)
            arrivals.push_back({MakeDatagram({20, 0, ours, 40000, 44}), 0, {}});
        // Read before the pass, because the counter holds the number the next request will take.
        const uint16_t sequence = ServiceModule::echoSequence;
        if (c.answer) arrivals.push_back({MakeDatagram({20, 0, ours, sequence, 44}), 1, {}});
        fresh.icmp.answers.push_back(arrivals);

        // The second pass shows that the decision line is written each time while the warning
        // stays single.
        for (int step = 0; step < 2; ++step) {
            if (step == 1) {
                fresh.icmp.answers.push_back(arrivals);
                const uint16_t next = ServiceModule::echoSequence;
                // The copied answer carries the first pass's sequence and would count as stale, so
                // it gets the number of the coming request. back().back() is the answer only in
                // rows that have one; elsewhere it is noise.
                if (c.answer) fresh.icmp.answers.back().back().bytes = OurReplyFor(ours, next);
            }
            const uint64_t startMs = fresh.clock.ms_;
            EXPECT_EQ(m.CheckHosts(), c.expected);
            EXPECT_LE(fresh.clock.ms_ - startMs, 1000u + 50u + 20u + 2u * 64u)
                << "the pass ends after one time-out and its bounded readings";
        }
        const std::string log = fresh.files.Content(m.logFile->logPath);
        EXPECT_EQ(CountOf(log, c.line), 2u) << log;
        const bool unread = std::string(c.line).find("not all read") != std::string::npos;
        // Two passes, one warning: the cause is logged on the first unread pass and not repeated
        // on the second.
        EXPECT_EQ(CountOf(log, "Warning --- the ICMP replies could not all be read"),
                  unread ? 1u : 0u)
            << log;
        EXPECT_EQ(m.hostLook == HostLook::RepliesUnread, unread);
    }
}

struct ExchangeCase {
    const char* name;
    std::vector<FakeIcmp::Arrival> arrivals;  // our identifier is 700, the request's sequence 9
    bool answered;
};

// A reply counts when type, identifier, sequence and sender all match; each row without an answer
// breaks at least one of these, or the time limit. The first row sends the noise ahead of the true
// reply, so a datagram that does not fit must be skipped and not end the wait.
TEST_F(HostProbe, OnlyAReplyToThisRequestFromItsAddressCounts) {
    const IpAddress other = FakeIcmp::V4(0x0200000A);
    const std::vector<uint8_t> ownRequest = MakeDatagram({20, 8, 700, 9, 44});
    const std::vector<uint8_t> otherReply = MakeDatagram({20, 0, 4242, 9, 44});
    const std::vector<uint8_t> unreachable = MakeDatagram({20, 3, 0, 0, 36});
    // Four ICMP bytes leave no room for identifier and sequence; MakeDatagram drops them, and the
    // datagram is 24 bytes long.
    const std::vector<uint8_t> truncated = MakeDatagram({20, 0, 700, 9, 4});
    // Claims a 12-byte IP header, below the IPv4 minimum of 20, though the rest is built like a
    // matching reply.
    const std::vector<uint8_t> badHeader = MakeDatagram({12, 0, 700, 9, 44});
    // A 24-byte header, as one with IP options has, so the ICMP part must be found through the
    // header's length field and not at a fixed offset of 20.
    const std::vector<uint8_t> ours = MakeDatagram({24, 0, 700, 9, 44});
    const std::vector<uint8_t> earlierSequence = MakeDatagram({20, 0, 700, 8, 44});
    const ExchangeCase cases[] = {
        {"our reply after all kinds of noise",
         {{ownRequest, 0},
          {otherReply, 1},
          {unreachable, 30},
          {truncated, 31},
          {badHeader, 32},
          {ours, 40}},
         true},
        {"a reply to an earlier request, with our identifier", {{earlierSequence, 9}}, false},
        {"our sequence and identifier from another address", {{ours, 9, other}}, false},
        {"noise only", {{ownRequest, 0}, {otherReply, 400}}, false},
        {"our reply just after the time-out", {{otherReply, 10}, {ours, 1001}}, false},
    };
    for (const ExchangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fresh;
        ServiceModule m(fresh.os);
        m.settings.SocketTimeout = 1000;
        fresh.runtime.processId = 700;
        ServiceModule::echoSequence = 9;
        std::snprintf(m.settings.HostName[0], kNameSize, "client");
        fresh.icmp.hosts["client"] = 0x0100000A;
        fresh.icmp.answers.push_back(c.arrivals);
        ASSERT_TRUE(m.OpenPingSocket());

        EXPECT_EQ(m.PingHost("client"), c.answered);
        const uint64_t elapsed = fresh.clock.ms_ - fresh.icmp.sent.at(0).atMs;
        // An answered ping returns the moment the reply arrives, 40 ms in the first row. Otherwise
        // the full 1000 ms pass, even with noise at 400 ms: a foreign datagram neither ends the
        // wait nor starts it afresh.
        EXPECT_EQ(elapsed, c.answered ? c.arrivals.back().afterSendMs : 1000u);
    }
}

// The first pass uses sequences 100 and 101, the second 102 and 103. Both stray replies are
// readable before the second pass sends, so it must empty the queue first. Without that, the
// forged reply would match "next" in identifier, sequence and address.
TEST_F(HostProbe, RepliesFromBeforeThePassAreReadOffAndDoNotCount) {
    fake.runtime.processId = 700;
    Host(0, "slow", 0x0100000A);
    Host(1, "next", 0x0200000A);
    ASSERT_TRUE(module.OpenPingSocket());
    ServiceModule::echoSequence = 100;
    // First pass: "slow" answers after the time-out, "next" not at all.
    fake.icmp.answers.push_back({{MakeDatagram({20, 0, 700, 100, 44}), 1500}});
    fake.icmp.answers.push_back({});
    EXPECT_FALSE(module.CheckHosts());
    EXPECT_EQ(fake.icmp.Pending(), 1u) << "the late reply is still queued";
    // A forged reply that carries the very sequence the next request to "next" will use.
    fake.clock.ms_ += 600;
    fake.icmp.QueueNow(module.pingSocket, MakeDatagram({20, 0, 700, 103, 44}),
                       FakeIcmp::V4(0x0200000A));

    EXPECT_FALSE(module.CheckHosts());
    EXPECT_EQ(fake.icmp.Pending(), 0u);
    const std::string log = Log();
    EXPECT_EQ(log.find("Power ON!"), std::string::npos) << log;
}

TEST_F(HostProbe, ALateReplyOfOneHostDoesNotCountForAnother) {
    fake.runtime.processId = 700;
    Host(0, "a", 0x0100000A);
    Host(1, "b", 0x0200000A);
    // a gets sequence 7 and b gets 8. The reply has a's address with b's number, so matching by
    // sequence alone would wrongly report b as on.
    ServiceModule::echoSequence = 7;
    // A reply from a within the time-out, but carrying b's sequence: it counts for neither.
    fake.icmp.answers.push_back({{MakeDatagram({20, 0, 700, 8, 44}), 50}});
    fake.icmp.answers.push_back({});
    ASSERT_TRUE(module.OpenPingSocket());
    EXPECT_FALSE(module.CheckHosts());
    EXPECT_NE(Log().find("All hosts power OFF!"), std::string::npos);
}

TEST_F(HostProbe, IPv6HostsAreAskedWithICMPv6) {
    fake.runtime.processId = 700;
    fake.clock.ms_ = 1000;
    ServiceModule::echoSequence = 1;
    Host6(0, "six", 1);
    ASSERT_TRUE(module.OpenPingSocket());
    ASSERT_NE(module.pingSocket6, kInvalidSocket);
    // 129 is the ICMPv6 echo reply and 128 the echo request. The bytes carry no IP header, so the
    // type is read at offset 0, unlike on the IPv4 socket.
    fake.icmp.answers.push_back({{Echo6(129, 700, 1), 20}});

    EXPECT_TRUE(module.CheckHosts());
    ASSERT_EQ(fake.icmp.sent.size(), 1u);
    const FakeIcmp::Sent& s = fake.icmp.sent[0];
    EXPECT_EQ(s.socket, module.pingSocket6);
    EXPECT_EQ(s.to.family, kAfInet6);
    // The same layout as the IPv4 request, with type 128 and a checksum left at zero: 700 as BC
    // 02, sequence 1, time stamp 1000 ms.
    std::vector<uint8_t> expected = {128,  0x00, 0x00, 0x00, 0xBC, 0x02,
                                     0x01, 0x00, 0xE8, 0x03, 0x00, 0x00};
    expected.insert(expected.end(), 32, 0x45);
    EXPECT_EQ(s.bytes, expected) << "the system fills in the ICMPv6 checksum";
    EXPECT_NE(Log().find("--- [six] Power ON!\n"), std::string::npos);
}

struct DualCase {
    const char* name;
    int answering;        // the family of the reply that comes: 4, 6, or 0 for none
    uint16_t identifier;  // the reply's identifier: ours is the process id, 700
    const char* logged;
};

// One slot sends two requests, one per family, and both carry the slot's single sequence number.
// Either reply settles the slot, provided the identifier is ours; the 701 rows differ in nothing
// else.
TEST_F(HostProbe, ANameWithBothFamiliesAnswersIfEitherDoes) {
    const DualCase cases[] = {
        {"IPv4 answers", 4, 700, "[both] Power ON!"},
        {"IPv6 answers", 6, 700, "[both] Power ON!"},
        {"neither answers", 0, 700, "All hosts power OFF!"},
        {"an IPv4 reply to another process", 4, 701, "All hosts power OFF!"},
        {"an IPv6 reply to another process", 6, 701, "All hosts power OFF!"},
    };
    for (const DualCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fresh;
        ServiceModule m(fresh.os);
        m.settings.SocketTimeout = 1000;
        fresh.runtime.processId = 700;
        ServiceModule::echoSequence = 5;
        std::snprintf(m.settings.HostName[0], kNameSize, "both");
        fresh.icmp.hosts["both"] = 0x0100000A;
        fresh.icmp.hosts6["both"] = FakeIcmp::V6(9);
        std::vector<FakeIcmp::Arrival> v4, v6;
        if (c.answering == 4) v4.push_back({MakeDatagram({20, 0, c.identifier, 5, 44}), 30});
        if (c.answering == 6) v6.push_back({Echo6(129, c.identifier, 5), 30});
        // An IPv6 echo request of ours that a raw socket might show: passed over.
        v6.push_back({Echo6(128, 700, 5), 1});
        // In sending order: the first list goes with the IPv4 request, the second with the IPv6
        // one.
        fresh.icmp.answers = {v4, v6};
        ASSERT_TRUE(m.OpenPingSocket());
        m.OpenLog(DBG);

        EXPECT_EQ(m.CheckHosts(), c.answering != 0 && c.identifier == 700);
        ASSERT_EQ(fresh.icmp.sent.size(), 2u);
        EXPECT_EQ(fresh.icmp.sent[0].to.family, kAfInet) << "IPv4 first";
        EXPECT_EQ(fresh.icmp.sent[1].to.family, kAfInet6);
        EXPECT_EQ(Sequence(fresh.icmp.sent[0]), 5);
        EXPECT_EQ(Sequence(fresh.icmp.sent[1]), 5);
        EXPECT_NE(fresh.files.Content(m.logFile->logPath).find(c.logged), std::string::npos);
    }
}

TEST_F(HostProbe, AnIPv6HostWithoutAnIPv6SocketWritesTheSendtoLine) {
    // Only the IPv6 socket fails to open. The IPv6-only host then gets an error line that names
    // it, while the pass goes on, asks "four", hears nothing and logs its decision second.
    fake.icmp.failOpen6 = true;
    Host6(0, "six", 1);
    Host(1, "four", 0x0100000A);
    ASSERT_TRUE(module.OpenPingSocket()) << "IPv4 alone opens the probe";
    EXPECT_EQ(module.pingSocket6, kInvalidSocket);
    EXPECT_FALSE(module.CheckHosts());
    const std::vector<LogLine> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].body, "     Error --- sendto(); function error! host=[six]\n");
    EXPECT_EQ(lines[1].body, "     LapTime=[  0,  0, 0] --- All hosts power OFF!\n");
}

struct StopCase {
    const char* name;
    uint64_t stopAfterMs;  // after the pass begins
    uint64_t resolveMs;    // the slowest name
};

// CheckHosts returns false both for an abandoned pass and for one where all are off, so
// hostPassAbandoned is what tells a caller that nothing was decided.
TEST_F(HostProbe, AStopAbandonsThePassWithoutADecision) {
    const StopCase cases[] = {
        {"while replies are awaited", 300, 0},
        {"while names resolve", 200, 5000},
        {"before the pass", 0, 0},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fresh;
        ServiceModule m(fresh.os);
        m.settings.SocketTimeout = 1000;
        for (int slot = 0; slot < kHostSlots; ++slot) {
            const std::string name = "silent" + std::to_string(slot);
            std::snprintf(m.settings.HostName[slot], kNameSize, "%s", name.c_str());
            fresh.icmp.hosts[name] = static_cast<uint32_t>(slot + 1);
            if (c.resolveMs != 0) fresh.icmp.resolveDelayMs[name] = c.resolveMs;
        }
        // A late answer of the last slot: a pass that went on would see it.
        fresh.icmp.answers.resize(kHostSlots);
        fresh.icmp.answers.back() = {{MakeDatagram({20, 0, 0, 0, 44}), 900}};
        ASSERT_TRUE(m.OpenPingSocket());
        m.OpenLog(DBG);
        const uint64_t startMs = fresh.clock.ms_;
        // interruptAtMs is an absolute time on the fake clock, hence the added start. A stop at
        // zero is raised at once, so it is already pending when the pass begins.
        if (c.stopAfterMs == 0) {
            fresh.icmp.Interrupt();
        } else {
            fresh.icmp.interruptAtMs = startMs + c.stopAfterMs;
        }

        EXPECT_FALSE(m.CheckHosts());
        EXPECT_TRUE(m.hostPassAbandoned);
        // The pass ends at the stop itself: after 200 ms while names would need 5,000 to resolve,
        // and after 300 ms of a 1000 ms wait for replies.
        EXPECT_EQ(fresh.clock.ms_ - startMs, c.stopAfterMs);
        EXPECT_EQ(fresh.files.Content(m.logFile->logPath), "") << "no decision is logged";
    }
}

TEST_F(HostProbe, AFinishedPassIsNotMarkedAbandoned) {
    Host(0, "silent", 1);
    ASSERT_TRUE(module.OpenPingSocket());
    // Set beforehand as if an earlier pass had been stopped; a pass that runs to its end must
    // clear it, or its decision would look like none.
    module.hostPassAbandoned = true;
    EXPECT_FALSE(module.CheckHosts());
    EXPECT_FALSE(module.hostPassAbandoned);
}

TEST_F(HostProbe, ATimeOutOfZeroWaitsWithoutEnd) {
    module.settings.SocketTimeout = 0;
    Host(0, "silent", 1);
    ASSERT_TRUE(module.OpenPingSocket());
    EXPECT_FALSE(module.CheckHosts());
    // The fake notes a wait without limit and still lets the call return, so the test can finish
    // although the host stays silent.
    EXPECT_TRUE(fake.icmp.waitedWithoutEnd);
}

// closes counts sockets closed again after a failed step, and sendTimeoutsSet the send time-outs
// that were accepted: two on success, one for each family's socket.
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
        {"opens, with its IPv6 socket beside", 0, false, false, false, nullptr, 0, 2},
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
        // Opened before OpenPingSocket, so that the error line of a failing step lands in this
        // log.
        m.OpenLog(DBG);
        // Differs from the 1000 used elsewhere, so the loops below show that the setting itself
        // reaches the sockets. In rows where no time-out was recorded they check nothing, which is
        // why the count is tested apart.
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
        // After a failure both handles must read as invalid, also where a socket had been opened
        // and closed again; a stale handle would let a later pass send on it.
        EXPECT_EQ(m.pingSocket == kInvalidSocket, c.errorBody != nullptr);
        EXPECT_EQ(m.pingSocket6 == kInvalidSocket, c.errorBody != nullptr);
        EXPECT_TRUE(fresh.icmp.openSockets.empty() || c.errorBody == nullptr);
        const std::string log = fresh.files.Content(m.logFile->logPath);
        if (c.errorBody == nullptr) {
            EXPECT_TRUE(log.empty());
        } else {
            EXPECT_NE(log.find(std::string("-ERR- ")), std::string::npos);
            // Skips the line's prefix up to "):" and compares all the rest of the log, so the
            // error must also be the last thing written.
            EXPECT_EQ(log.substr(log.find("):") + 2), c.errorBody);
        }
    }
}

TEST_F(HostProbe, ClosePingSocketClosesAndForgetsBothSockets) {
    ASSERT_TRUE(module.OpenPingSocket());
    // Handles are saved first, since closing resets both members to kInvalidSocket. The list below
    // also fixes the order: IPv6 is closed before IPv4.
    const uintptr_t opened = module.pingSocket;
    const uintptr_t opened6 = module.pingSocket6;
    EXPECT_EQ(module.ClosePingSocket(), 0);
    EXPECT_EQ(module.pingSocket, kInvalidSocket);
    EXPECT_EQ(module.pingSocket6, kInvalidSocket);
    EXPECT_EQ(fake.icmp.closed, (std::vector<uintptr_t>{opened6, opened}));
    EXPECT_TRUE(fake.icmp.openSockets.empty());
}

}  // namespace
