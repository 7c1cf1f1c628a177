// The host probe's link-layer asking (LinkProbe) over a scripted link layer: which answers count
// and when, that the echo still decides first, that a host on a link that cannot be asked holds
// the machine up, that a stop ends the asking, the living status's note, and the key's reading,
// settings line and check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/unit/icmp_datagram.h"

namespace {

// Scripts when each client answers the echo and the link layer, and checks what CheckHosts
// decides, logs and how long it takes in the fake clock's time. Pass turns a PassCase into
// settings, queued datagrams and neighbour entries, all tied together by the host's index. The
// tests of the key go another way: they fill the profile, have a module read it, and search the
// lines it lists or reports. This time-out is the limit that echo and link answers share.
constexpr uint32_t kTimeoutMs = 1000;

// One host of a pass: its echo (ms after the request, -1 silent) and its link (on a link or
// not, answering ms after the request or -1, or not to be asked).
struct HostScript {
    int64_t echoAfterMs;
    bool onLink;
    int64_t linkAfterMs;
    bool cannotAsk;
};

struct PassCase {
    const char* name;
    int32_t linkProbe;
    std::vector<HostScript> hosts;
    const char* logged;  // the line's end after "] --- ", nullptr for "All hosts power OFF!"
    uint64_t passMs;
};

// Index 0 is address 1. The numbers entered in fake.icmp.hosts have to follow the same rule, or a
// neighbour entry would belong to another host.
IpAddress AddressOf(size_t host) { return FakeIcmp::V4(static_cast<uint32_t>(host + 1)); }

struct Pass {
    explicit Pass(const PassCase& c) {
        fake.runtime.processId = 700;
        module.settings.SocketTimeout = kTimeoutMs;
        module.settings.LinkProbe = c.linkProbe;
        // The sequence is static and outlives a module, so each pass sets it back. Together with
        // process id 700 it has to agree with the scripted replies: host 0 answers with sequence
        // 10, host 1 with 11.
        ServiceModule::echoSequence = 10;
        for (size_t host = 0; host < c.hosts.size(); ++host) {
            const std::string name = "h" + std::to_string(host);
            std::snprintf(module.settings.HostName[host], kNameSize, "%s", name.c_str());
            fake.icmp.hosts[name] = static_cast<uint32_t>(host + 1);
            std::vector<FakeIcmp::Arrival> arrivals;
            const HostScript& h = c.hosts[host];
            if (h.echoAfterMs >= 0)
                arrivals.push_back(
                    {MakeDatagram({20, 0, 700, static_cast<uint16_t>(10 + host), 44}),
                     static_cast<uint64_t>(h.echoAfterMs)});
            // Pushed for a silent host as well, as an empty list: answers go by position, and a
            // gap would give the next host's reply to the wrong request.
            fake.icmp.answers.push_back(arrivals);
            // Having an entry is what puts a host on a link. A host without one is on no link,
            // whatever its linkAfterMs says.
            if (h.onLink)
                fake.linkLayer.neighbours[FakeLinkLayer::Key(AddressOf(host))] = {1, h.linkAfterMs,
                                                                                  h.cannotAsk};
        }
        EXPECT_TRUE(module.OpenPingSocket());
        // Opened before the pass, because the tests read the decision out of the log's text.
        module.OpenLog(DBG);
    }
    std::string Log() { return fake.files.Content(module.logFile->logPath); }

    FakePlatform fake;
    ServiceModule module{fake.os};
};

TEST(LinkProbe, ASilentClientOnALinkCountsOnlyByAFreshAnswerWithinThePass) {
    // An answer after exactly 1000 ms counts and one after 1001 does not. Among link answers the
    // host's position decides, not the speed: h2 at 700 ms is named although h3 answered at 3 ms.
    // An echo goes before any link answer, and a link answer before a host that cannot be asked,
    // even where that host is listed first.
    const PassCase cases[] = {
        {"answers at the link layer only",
         1,
         {{-1, true, 5, false}},
         "[h0] Power ON! (answered at the link layer, not the echo)",
         kTimeoutMs},
        {"silent at the link layer too", 1, {{-1, true, -1, false}}, nullptr, kTimeoutMs},
        {"its answer comes after the time-out", 1, {{-1, true, 1001, false}}, nullptr, kTimeoutMs},
        {"its answer comes just in time",
         1,
         {{-1, true, 1000, false}},
         "[h0] Power ON! (answered at the link layer, not the echo)",
         kTimeoutMs},
        {"on no link of this machine", 1, {{-1, false, 0, false}}, nullptr, kTimeoutMs},
        {"the probe is off", 0, {{-1, true, 5, false}}, nullptr, kTimeoutMs},
        {"on a link, and cannot be asked",
         1,
         {{-1, true, -1, true}},
         "[h0] not asked at the link layer",
         kTimeoutMs},
        {"the lowest host that answered there decides",
         1,
         {{-1, true, -1, false},
          {-1, false, 0, false},
          {-1, true, 700, false},
          {-1, true, 3, false}},
         "[h2] Power ON! (answered at the link layer",
         kTimeoutMs},
        {"an echo decides before any link answer",
         1,
         {{-1, true, 2, false}, {40, true, -1, false}},
         "[h1] Power ON!\n",
         kTimeoutMs},
        {"an echo decides before a host that cannot be asked",
         1,
         {{-1, true, -1, true}, {40, false, 0, false}},
         "[h1] Power ON!\n",
         kTimeoutMs},
        {"an answer there counts before one that cannot be asked",
         1,
         {{-1, true, -1, true}, {-1, true, 8, false}},
         "[h1] Power ON! (answered at the link layer",
         kTimeoutMs},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        Pass p(c);
        const uint64_t startMs = p.fake.clock.ms_;
        // A row with a log text expects the machine to be held up, and that includes the host that
        // could not be asked.
        EXPECT_EQ(p.module.CheckHosts(), c.logged != nullptr);
        EXPECT_EQ(p.fake.clock.ms_ - startMs, c.passMs) << "one time-out for the whole pass";
        // Some rows end their text with a line break right after "Power ON!", which rules out the
        // remark about the link layer behind it.
        const std::string line =
            std::string("] --- ") + (c.logged != nullptr ? c.logged : "All hosts power OFF!\n");
        EXPECT_NE(p.Log().find(line), std::string::npos) << p.Log();
        // With the probe on there is one sending for the whole pass, even when no host turns out
        // to be on a link; with it off there is none.
        EXPECT_EQ(p.fake.linkLayer.sendCalls, c.linkProbe != 0 ? 1 : 0);
        if (c.logged != nullptr) {
            EXPECT_EQ(p.module.lastUseCause, UseCause::Client);
        }
        // Every address asked was asked once, at the pass's sending, and only those on a link.
        size_t onLink = 0;
        // In the row with four hosts, h0, h2 and h3 are on a link and can be asked, so 3 requests
        // are expected.
        for (const HostScript& h : c.hosts) onLink += h.onLink && !h.cannotAsk ? 1 : 0;
        EXPECT_EQ(p.fake.linkLayer.requests.size(), c.linkProbe != 0 ? onLink : 0u);
    }
}

TEST(LinkProbe, AStopDuringTheAskingAbandonsThePass) {
    Pass p({"", 1, {{-1, true, -1, false}}, nullptr, 0});
    // The echo's wait takes the whole time-out, so a stop at this moment falls into the link-layer
    // part of the pass.
    p.fake.linkLayer.interruptAtMs = p.fake.clock.ms_ + kTimeoutMs;  // as the echo's wait ends
    EXPECT_FALSE(p.module.CheckHosts());
    // The result alone would read as all hosts being off; this flag is what tells an abandoned
    // pass from a finished one.
    EXPECT_TRUE(p.module.hostPassAbandoned);
    EXPECT_EQ(p.Log().find("power OFF"), std::string::npos) << "no decision after a stop";
}

TEST(LinkProbe, TheLivingStatusNamesTheClientThatHeldTheMachineUp) {
    struct NoteCase {
        HostScript host;
        // A null note means that the status text stays as it was. The third row would answer at
        // the link layer too, but its echo already decided, so no note is due.
        const char* note;
    } cases[] = {
        {{-1, true, 5, false}, "（h0 がリンク層で応答：使用中）"},
        {{-1, true, -1, true}, "（h0 にリンク層で問い合わせできず：使用中とみなします）"},
        {{3, true, 5, false}, nullptr},
        {{-1, true, -1, false}, nullptr},
    };
    for (const NoteCase& c : cases) {
        Pass p({"", 1, {c.host}, nullptr, 0});
        p.module.CheckHosts();
        // Starts with a text of its own to show that the note is added behind it and does not
        // replace it.
        char text[kLivingStatusSize] = "status";
        p.module.AppendLinkProbeNote(text, sizeof text);
        EXPECT_EQ(std::string(text), std::string("status") + (c.note != nullptr ? c.note : ""));
    }
}

std::vector<std::string> Lines(FakePlatform& fake, bool check, bool resolve = false) {
    // Each call reads the fake's profile with a module of its own, so the keys have to be set
    // before it, and no setting of the caller's module matters.
    ServiceModule module(fake.os);
    module.ReadSettingsValues();
    std::vector<std::string> lines;
    TextSinkOf sink([&](const char* text) { lines.push_back(text); });
    // resolve matters only to the check; a plain listing ignores it.
    if (check)
        module.CheckSettings(resolve, sink);
    else
        module.ListSettings(sink);
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos) return true;
    }
    return false;
}

TEST(LinkProbeKey, IsShownOnlyWhenGivenAndCheckedForItsBounds) {
    struct KeyCase {
        const char* value;  // nullptr: not in the file
        int32_t read;
        const char* shown;
        // A value out of bounds is neither clamped nor replaced: 2 is read as 2, listed as 2, and
        // reported by the check.
        bool outOfBounds;
    } cases[] = {
        {nullptr, 0, nullptr, false},     {"0", 0, "LinkProbe=0", false},
        {"1", 1, "LinkProbe=1", false},   {"2", 2, "LinkProbe=2", true},
        {"-1", -1, "LinkProbe=-1", true},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "absent");
        FakePlatform fake;
        fake.profile.Set("HostName00", "h0");
        if (c.value != nullptr) fake.profile.Set("LinkProbe", c.value);
        ServiceModule module(fake.os);
        module.ReadSettingsValues();
        EXPECT_EQ(module.settings.LinkProbe, c.read);
        // An absent key and "0" are both read as 0, yet only the one given in the file may appear
        // in the listing.
        EXPECT_EQ(Has(Lines(fake, false), "LinkProbe"), c.shown != nullptr);
        if (c.shown != nullptr) {
            EXPECT_TRUE(Has(Lines(fake, false), c.shown));
        }
        const std::vector<std::string> problems = Lines(fake, true);
        EXPECT_EQ(Has(problems, "is neither 0 nor 1"), c.outOfBounds);
        EXPECT_FALSE(Has(problems, "Unknown key LinkProbe"));
    }
}

TEST(LinkProbeKey, TheCheckSaysWhenAClientOnALinkCannotBeAsked) {
    struct AskCase {
        bool canAsk4;
        bool resolve;
        bool warned;
    } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    // In the last case IPv4 cannot be asked either, but names are not resolved, so the check does
    // not know of an IPv4 client on a link and stays silent.
    for (const AskCase& c : cases) {
        FakePlatform fake;
        fake.profile.Set("LinkProbe", "1");
        fake.profile.Set("HostName00", "near");
        fake.icmp.hosts["near"] = 1;
        // An entry with default values is enough here: it puts the client on a link, and no pass
        // is run.
        fake.linkLayer.neighbours[FakeLinkLayer::Key(AddressOf(0))] = {};
        fake.linkLayer.canAsk4 = c.canAsk4;
        fake.linkLayer.canAsk6 = false;  // no IPv6 client: not named
        const std::vector<std::string> problems = Lines(fake, true, c.resolve);
        EXPECT_EQ(Has(problems, "LinkProbe=1 cannot ask the IPv4 clients"), c.warned);
        EXPECT_FALSE(Has(problems, "IPv6 clients"));
    }
}

TEST(LinkProbeKey, TheCheckSaysWhenNoListedClientIsOnALink) {
    struct LinkCase {
        bool clientOnLink;
        bool resolve;
        bool warned;
    } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    for (const LinkCase& c : cases) {
        FakePlatform fake;
        fake.profile.Set("LinkProbe", "1");
        fake.profile.Set("HostName00", "far");
        fake.profile.Set("HostName03", "near");
        fake.icmp.hosts["far"] = 1;
        fake.icmp.hosts["near"] = 2;
        // Index 1 is address 2, which is "near". One client on a link is enough to prevent the
        // warning, although "far" is on none.
        if (c.clientOnLink) fake.linkLayer.neighbours[FakeLinkLayer::Key(AddressOf(1))] = {};
        EXPECT_EQ(Has(Lines(fake, true, c.resolve), "LinkProbe=1 finds nobody to ask"), c.warned);
    }
}

}  // namespace
