// The port probe over a scripted connection table: which connections count as use, what the
// log says of them, the listing that fails, the keys as read and checked, and the living status.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/unit/log_lines.h"

namespace {

// Runs the module's use check against a fake connection table and compares the answer, the
// recorded cause, the log and the status texts. Most probe tests write the ports straight into the
// settings with ListPorts; the key tests and the check command put texts into the fake profile and
// let the module read them. The module has to have its ports before CheckProcesses runs, and the
// living status is published after it, because it tells what the latest check found. Each case
// builds its own platform and module, so counts and warnings start from nothing.
const std::string kLogPath = "/opt/vespera/vespera.log";
const char kSource[] = "port_probe.cpp";
// Lines are compared whole, so the zero lap time is part of what is expected.
const char kStep[] = "     LapTime=[  0,  0, 0] --- ";

// Fills the first four address bytes; the others keep their default.
IpAddress V4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    IpAddress address;
    address.family = kAfInet;
    address.bytes[0] = a;
    address.bytes[1] = b;
    address.bytes[2] = c;
    address.bytes[3] = d;
    return address;
}

// Takes the eight groups as they are written and stores them high byte first: 0x2001 becomes the
// bytes 0x20, 0x01. Groups left out keep the default bytes, and any after the eighth are ignored.
IpAddress V6(std::vector<uint16_t> groups, uint32_t scope = 0) {
    IpAddress address;
    address.family = kAfInet6;
    for (size_t i = 0; i < 8 && i < groups.size(); ++i) {
        address.bytes[2 * i] = static_cast<uint8_t>(groups[i] >> 8);
        address.bytes[2 * i + 1] = static_cast<uint8_t>(groups[i]);
    }
    address.scope = scope;
    return address;
}

// Whether the session comes from this machine is told by the caller and not worked out from the
// addresses, so a loopback peer needs own set to true as well.
TcpSession Session(uint16_t port, IpAddress peer, uint16_t peerPort, bool own = false) {
    TcpSession s;
    // The local address takes the peer's family, as the two ends of one connection must.
    s.local = peer.family == kAfInet ? V4(192, 0, 2, 1) : V6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1});
    s.localPort = port;
    s.peer = peer;
    s.peerPort = peerPort;
    s.fromThisMachine = own;
    return s;
}

std::string Step(const std::string& body) { return kStep + body; }

// Sets the ports past the key parsing. The count is what makes the slots valid, and the list must
// not be longer than the settings' array, since no bound is applied here.
void ListPorts(ServiceModule& m, std::vector<uint16_t> ports) {
    for (size_t i = 0; i < ports.size(); ++i) m.settings.ListenPorts[i] = ports[i];
    m.settings.ListenPortCount = static_cast<int32_t>(ports.size());
}

// One check: the ports and the table go in, the answer and the log lines come out. An empty list
// of lines means that the probe must write nothing.
struct PortCase {
    const char* what;
    std::vector<uint16_t> ports;
    std::vector<TcpSession> sessions;
    uint32_t error;  // nonzero: the listing fails with it
    bool inUse;
    std::vector<LoggedMessage> lines;
};

TEST(PortProbe, CountsConnectionsFromOtherHostsOnly) {
    // Expected when ports are listed and no other host is connected to them; with no port listed
    // even this line is absent.
    const char kNone[] = "     LapTime=[  0,  0, 0] --- No connection to the listed ports!";
    // The table separates who is connected from whether the table could be read: own connections
    // are passed over even when they come first, while a failed listing counts as use. IPv6 peers
    // are written in brackets with the longest run of zero groups shortened, so fe80:0:0:0:1:0:0:2
    // on interface 3 becomes [fe80::1:0:0:2%3].
    const PortCase cases[] = {
        {"no port listed: nothing is asked",
         {},
         {Session(22, V4(192, 0, 2, 7), 50412)},
         0,
         false,
         {}},
        {"another host on a listed port",
         {22},
         {Session(22, V4(192, 0, 2, 7), 50412)},
         0,
         true,
         {{"LOG", kSource, Step("[22] Connected from 192.0.2.7:50412!")}}},
        {"another host over IPv6, the second port",
         {22, 445},
         {Session(445, V6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 7}), 61000)},
         0,
         true,
         {{"LOG", kSource, Step("[445] Connected from [2001:db8::7]:61000!")}}},
        {"a link-local peer keeps its interface",
         {3389},
         {Session(3389, V6({0xfe80, 0, 0, 0, 0x1, 0, 0, 0x2}, 3), 49152)},
         0,
         true,
         {{"LOG", kSource, Step("[3389] Connected from [fe80::1:0:0:2%3]:49152!")}}},
        {"only this machine's own connections",
         {22},
         {Session(22, V4(127, 0, 0, 1), 40000, true), Session(22, V4(192, 0, 2, 1), 40001, true)},
         0,
         false,
         {{"LOG", kSource, kNone}}},
        {"this machine's own first, then another host's",
         {22},
         {Session(22, V6({0, 0, 0, 0, 0, 0, 0, 1}), 40000, true),
          Session(22, V4(198, 51, 100, 9), 1025)},
         0,
         true,
         {{"LOG", kSource, Step("[22] Connected from 198.51.100.9:1025!")}}},
        {"a connection to a port not listed",
         {22},
         {Session(80, V4(192, 0, 2, 7), 50412)},
         0,
         false,
         {{"LOG", kSource, kNone}}},
        {"the listing fails",
         {22},
         {},
         13,
         true,
         {{"LOG", kSource, Step("[ListenPort] Connections not readable [13], counted as in use!")},
          {"WRN", kSource,
           "     Warning --- the TCP connections cannot be listed [13]; every such step counts "
           "as use"}}},
    };
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform fake;
        fake.tcpSessions.sessions = c.sessions;
        fake.tcpSessions.error = c.error;
        ServiceModule module(fake.os);
        // Opened before the check, so that the probe's lines are there to be read back.
        module.OpenLog(DBG);
        ListPorts(module, c.ports);
        EXPECT_EQ(module.CheckProcesses(), c.inUse);
        // A listing that fails records the same cause as a real connection.
        EXPECT_EQ(module.lastUseCause, c.inUse ? UseCause::Port : UseCause::None);
        // The connections are listed once for a check, however many ports there are, and not at
        // all without a port.
        EXPECT_EQ(fake.tcpSessions.asked.size(), c.ports.empty() ? 0u : 1u);
        // Without a port nothing was asked, and asked[0] would be read past the end.
        if (!c.ports.empty()) {
            EXPECT_EQ(fake.tcpSessions.asked[0], c.ports);
        }
        // Keeps the probe's own lines, in order; what other sources write to the log is not this
        // test's concern.
        std::vector<LoggedMessage> ours;
        for (const LoggedMessage& line : LoggedMessages(fake.files, kLogPath))
            if (line.source == kSource) ours.push_back(line);
        EXPECT_EQ(ours, c.lines);
    }
}

// The warning is held back after the first time, but the answer is not: three checks give three
// listings, three times "in use" and one warning.
TEST(PortProbe, AListingThatFailsWarnsOnceARunAndCountsEveryTime) {
    FakePlatform fake;
    fake.tcpSessions.error = 5;
    ServiceModule module(fake.os);
    module.OpenLog(LOG);
    ListPorts(module, {22});
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(module.CheckProcesses());
    // Counts warnings from every source, so one raised elsewhere would show too.
    int warnings = 0;
    for (const LoggedMessage& line : LoggedMessages(fake.files, kLogPath))
        warnings += line.level == "WRN";
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(fake.tcpSessions.asked.size(), 3u);
}

// Both a listed program and a connection are present, so the recorded cause shows which was looked
// at first.
TEST(PortProbe, ProgramsAndLocksAreAskedFirst) {
    FakePlatform fake;
    FakeProcess process;
    process.id = 8;
    process.name = "backup";
    fake.processes.list = {process};
    fake.tcpSessions.sessions = {Session(22, V4(192, 0, 2, 7), 50412)};
    ServiceModule module(fake.os);
    std::strcpy(module.settings.ProcName[0], "backup");
    module.settings.ProcNameCount = 1;
    ListPorts(module, {22});
    EXPECT_TRUE(module.CheckProcesses());
    EXPECT_EQ(module.lastUseCause, UseCause::Program);
    // The program settles the answer, so the connections are not even listed.
    EXPECT_TRUE(fake.tcpSessions.asked.empty());
    // Without the program, the connection holds the machine up.
    fake.processes.list[0].name = "idle";
    // The same module is asked again: the cause must follow the present state and not keep Program
    // from the first check.
    EXPECT_TRUE(module.CheckProcesses());
    EXPECT_EQ(module.lastUseCause, UseCause::Port);
}

// Takes one module through a connection, an empty table and a failed listing, publishing after
// each. The middle step shows that the connection's text goes away once the connection has.
TEST(PortProbe, TheLivingStatusNamesTheConnectionOrTheFailedListing) {
    FakePlatform fake;
    fake.tcpSessions.sessions = {Session(22, V4(192, 0, 2, 7), 50412)};
    ServiceModule module(fake.os);
    module.settings.WaitTime = 20;
    ListPorts(module, {22});
    module.Mode = ModeExtend;
    // The check itself does not count minutes, so all three texts show 0 minutes idle of the 20 to
    // wait.
    module.idleMinutes = 0;
    // The check must come first, as it finds the peer that the status then names. ASSERT stops
    // here if it finds none, since the texts below would mean nothing.
    ASSERT_TRUE(module.CheckProcesses());
    module.PublishLivingStatus();
    fake.tcpSessions.sessions.clear();
    ASSERT_FALSE(module.CheckProcesses());
    module.PublishLivingStatus();
    fake.tcpSessions.error = 13;
    ASSERT_TRUE(module.CheckProcesses());
    module.PublishLivingStatus();
    // Compares the whole list, so a missing, extra or reordered status fails as well.
    EXPECT_EQ(fake.dispatcher.statuses,
              (std::vector<std::string>{
                  "延長中：未使用 0 分／待ち時間 20 分／ポート 22 に 192.0.2.7:50412 "
                  "から接続中：使用中とみなしています",
                  "延長中：未使用 0 分／待ち時間 20 分",
                  "延長中：未使用 0 分／待ち時間 20 分／TCP 接続の一覧を読めないため、"
                  "使用中とみなしています（エラー 13）"}));
}

// The command reads its ports from the profile, so they are given as keys. An error in the table
// matters only if a port is listed: the first case sets error 13 and must still not name it.
TEST(PortProbe, TheCheckCommandNamesAListingThatCannotBeMade) {
    struct CheckCase {
        const char* what;
        const char* port;  // ListenPort00, nullptr: not given
        uint32_t error;
        bool named;
    };
    const CheckCase cases[] = {
        {"no port listed", nullptr, 13, false},
        {"the listing works", "22", 0, false},
        {"the listing fails", "22", 13, true},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform fake;
        if (c.port != nullptr) fake.profile.Set("ListenPort00", c.port);
        fake.tcpSessions.error = c.error;
        fake.tcpSessions.sessions = {Session(22, V4(192, 0, 2, 7), 50412)};
        ServiceModule module{fake.os};
        module.RunCheckCommand();
        const std::string& out = fake.console.out;
        const char kLine[] =
            "Ports: TCP 接続の一覧を読めないため、使用中とみなしています（エラー 13）\n";
        EXPECT_EQ(out.find(kLine) != std::string::npos, c.named) << out;
        // With a port the command tries the listing itself, and does so once.
        EXPECT_EQ(fake.tcpSessions.asked.size(), c.port != nullptr ? 1u : 0u);
        // The setting is listed whether or not the connections could be read.
        const bool listed = out.find("  ListenPort00=22\n") != std::string::npos;
        EXPECT_EQ(listed, c.port != nullptr) << out;
    }
}

// ---- The keys ----

struct Read {
    std::vector<uint16_t> ports;     // the distinct ports, in slot order
    std::vector<std::string> lines;  // the settings lines of the slots
    // The texts that CheckSettings reports, in the order it gives them.
    std::vector<std::string> problems;
};

// Passes the keys through a fresh module: reading comes first, because both the listing and the
// check work on what was read. The results are copied out, so they outlive the module.
Read ReadKeys(const std::vector<std::pair<std::string, std::string>>& keys) {
    FakePlatform fake;
    for (const auto& [key, value] : keys) fake.profile.Set(key, value);
    ServiceModule module(fake.os);
    module.ReadSettingsValues();
    Read read;
    for (int i = 0; i < module.settings.ListenPortCount; ++i)
        read.ports.push_back(module.settings.ListenPorts[i]);
    TextSinkOf lineSink([&](const char* text) {
        // 10 is the length of "ListenPort"; lines of other settings are left out.
        if (std::strncmp(text, "ListenPort", 10) == 0) read.lines.push_back(text);
    });
    module.ListSettings(lineSink);
    TextSinkOf problemSink([&](const char* text) { read.problems.push_back(text); });
    module.CheckSettings(false, problemSink);
    return read;
}

TEST(PortKeys, EveryNumberIsAPortFromOneTo65535AndNothingElseIs) {
    // Generated across the bounds and far beyond: the oracle is the number's own value.
    std::vector<std::string> texts;
    // Covers the lower bound: 0 is refused and 1 is the first port.
    for (uint32_t n = 0; n <= 70; ++n) texts.push_back(std::to_string(n));
    // Covers the upper bound: 65535 is the last port and 65536 is refused.
    for (uint32_t n = 65500; n <= 65600; ++n) texts.push_back(std::to_string(n));
    // Appends a 9 each time, from five digits up to fourteen. Values beyond 32 bits are among
    // them, so a number that wrapped round into the port range would be noticed.
    for (uint64_t n = 99999; n < 100000000000000ull; n = n * 10 + 9)
        texts.push_back(std::to_string(n));
    // Leading zeros do not change the value and do not mean octal, but they do add to the length,
    // which has a limit of its own.
    for (const char* t : {"022", "0065535", "00000000000022", "000000000000022"})
        texts.push_back(t);
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const unsigned long long value = std::stoull(text);
        // Length counts as well as value: a text of kPortTextSize - 1 characters or more is no
        // port, even if its number would be one.
        const bool port = value >= 1 && value <= 65535 && text.size() < kPortTextSize - 1;
        // Uses a slot in the middle with the earlier ones empty: a gap must not end the reading.
        const Read read = ReadKeys({{"ListenPort04", text}});
        EXPECT_EQ(read.ports, port ? std::vector<uint16_t>{static_cast<uint16_t>(value)}
                                   : std::vector<uint16_t>{});
        ASSERT_EQ(read.lines.size(), 1u);
        // A port is listed as its number, so 022 shows as ListenPort04=22. Anything else is shown
        // in brackets as it was given, cut to what the text buffer holds: 0 shows as
        // ListenPort04=[0].
        EXPECT_EQ(read.lines[0], port ? "ListenPort04=" + std::to_string(value)
                                      : "ListenPort04=[" + text.substr(0, kPortTextSize - 1) + "]");
        EXPECT_EQ(read.problems.size(), port ? 0u : 1u);
    }
}

// Several of these begin with a number or would be taken by a lenient parser: a sign, a hex
// prefix, a trailing letter, a space between digits. Full-width digits are refused too, since
// plain ASCII digits are required.
TEST(PortKeys, ATextThatIsNoPortIsNamedAndHolds) {
    for (const char* text : {"ssh", "22x", "-22", "+22", "2 2", "0x16", "22.0", "６５"}) {
        SCOPED_TRACE(text);
        FakePlatform fake;
        fake.profile.Set("ListenPort01", text);
        ServiceModule module(fake.os);
        module.ReadSettingsValues();
        std::vector<std::string> problems;
        TextSinkOf sink([&](const char* p) { problems.push_back(p); });
        // The return value is the number of problems and must agree with the texts sent to the
        // sink.
        EXPECT_EQ(module.CheckSettings(false, sink), 1);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0], std::string("ListenPort01=") + text +
                                   " is no port (1 to 65535, in digits): no connection to it is "
                                   "watched");
        // The refused text takes no place in the list, so the probe has no port to ask about.
        EXPECT_EQ(module.settings.ListenPortCount, 0);
        char hold[2 * kSettingsHoldSize];
        // One bad port is enough to make the settings hold.
        EXPECT_TRUE(module.ComposeSettingsHold(hold, sizeof hold));
    }
}

TEST(PortKeys, APortGivenTwiceIsWatchedOnceAndSaid) {
    // The repeat is in a later slot with another port between, so comparing neighbours would not
    // find it.
    const Read read =
        ReadKeys({{"ListenPort00", "22"}, {"ListenPort03", "445"}, {"ListenPort07", "22"}});
    // The first slot keeps the port and the later one is dropped, which leaves two ports from
    // three keys.
    EXPECT_EQ(read.ports, (std::vector<uint16_t>{22, 445}));
    // The listing still shows all three keys as given, including the one that adds no port.
    EXPECT_EQ(read.lines,
              (std::vector<std::string>{"ListenPort00=22", "ListenPort03=445", "ListenPort07=22"}));
    EXPECT_EQ(read.problems,
              (std::vector<std::string>{
                  "ListenPort07=22 repeats ListenPort00: the port is watched once"}));
}

TEST(PortKeys, AFileWithoutThemListsAndChecksAsBefore) {
    // A key of another list must bring no port line and no port problem with it.
    const Read read = ReadKeys({{"ProcName00", "backup.exe"}});
    EXPECT_TRUE(read.ports.empty());
    EXPECT_TRUE(read.lines.empty());
    EXPECT_TRUE(read.problems.empty());
    // A slot beyond the list is named like those of the other lists.
    const Read beyond = ReadKeys({{"ListenPort10", "22"}});
    // ListenPort10 is the first name past the last slot, ListenPort09; it is reported and not
    // silently ignored.
    EXPECT_EQ(beyond.problems, (std::vector<std::string>{
                                   "ListenPort10 is not read: the slots run from ListenPort00 to "
                                   "ListenPort09"}));
}

}  // namespace
