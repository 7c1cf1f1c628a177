// Traffic and processor load as use, on the fake counters: the look's decision against the
// settings, a look that cannot measure, the probes off unless their keys are given, the keys'
// values as read and as checked, and the living status while load holds the machine up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/service_module.h"
#include "settings/load_keys.h"
#include "tests/fakes/fake_platform.h"
#include "tests/unit/log_lines.h"

namespace {

const std::string kLogPath = "/opt/vespera/vespera.log";

struct Loaded {
    Loaded() {
        module.OpenLog(-1);
        module.settings.CheckCycle = 5;
    }
    // A reading, then `seconds` with `bytes` of traffic and `busy` of `total` processor time,
    // then a look.
    bool LookAfter(uint64_t seconds, uint64_t bytes, uint64_t busy = 0, uint64_t total = 0) {
        module.SampleLoad();
        fake.loadCounters.Advance(seconds * 1000, bytes, busy, total);
        return module.CheckProcesses();
    }
    std::string Log() { return fake.files.Exists(kLogPath) ? fake.files.Content(kLogPath) : ""; }
    FakePlatform fake;
    ServiceModule module{fake.os};
};

TEST(LoadProbe, TrafficAndProcessorsAgainstTheirSettings) {
    struct Case {
        int32_t traffic, cpu;
        uint64_t bytes, busy, total;  // over 60 s
        bool inUse;
        UseCause cause;
        const char* line;
    };
    const Case cases[] = {
        // 500 kB/s is 30,000,000 bytes a minute: more than that counts, that much does not.
        {500, kLoadKeyOff, 30000060, 0, 0, true, UseCause::Traffic, "[Traffic] 500 kB/s"},
        {500, kLoadKeyOff, 30060000, 0, 0, true, UseCause::Traffic, "[Traffic] 501 kB/s over 60 s (TrafficKBps=500): in use!"},
        {500, kLoadKeyOff, 30000000, 0, 0, false, UseCause::None, "[Traffic] 500 kB/s over 60 s (TrafficKBps=500)\n"},
        {kLoadKeyOff, 50, 0, 5001, 10000, true, UseCause::Cpu, "[CPU] 50% busy over 60 s (CpuPercent=50): in use!"},
        {kLoadKeyOff, 50, 0, 5000, 10000, false, UseCause::None, "[CPU] 50% busy over 60 s (CpuPercent=50)\n"},
        // Traffic is asked first; a quiet network leaves the processors to decide.
        {500, 50, 100, 9000, 10000, true, UseCause::Cpu, "[CPU] 90% busy"},
        {500, 50, 60000000, 9000, 10000, true, UseCause::Traffic, "[Traffic] 1000 kB/s"},
    };
    for (const Case& c : cases) {
        Loaded l;
        l.module.settings.TrafficKBps = c.traffic;
        l.module.settings.CpuPercent = c.cpu;
        EXPECT_EQ(l.LookAfter(60, c.bytes, c.busy, c.total), c.inUse) << c.line;
        EXPECT_EQ(l.module.lastUseCause, c.cause) << c.line;
        EXPECT_NE(l.Log().find(c.line), std::string::npos) << c.line << "\n" << l.Log();
    }
}

TEST(LoadProbe, ALookThatCannotMeasureCountsAsUse) {
    {
        Loaded l;  // no reading before the look: nothing to compare with
        l.module.settings.TrafficKBps = 500;
        EXPECT_TRUE(l.module.CheckProcesses());
        EXPECT_NE(l.Log().find("[Traffic] not measured"), std::string::npos);
    }
    {
        Loaded l;  // the counters cannot be read: said once, every look in use
        l.module.settings.CpuPercent = 50;
        l.fake.loadCounters.processorsFail = true;
        EXPECT_TRUE(l.LookAfter(60, 0));
        EXPECT_TRUE(l.LookAfter(60, 0));
        EXPECT_EQ(l.module.lastUseCause, UseCause::Cpu);
        const std::string log = l.Log();
        const std::string warning = "the load counters cannot be read (error 13)";
        ASSERT_NE(log.find(warning), std::string::npos) << log;
        EXPECT_EQ(log.find(warning), log.rfind(warning));
    }
}

TEST(LoadProbe, OffUnlessGivenAndNotReadAtAll) {
    Loaded l;
    l.module.ReadSettingsValues();
    for (int step = 0; step < 5; ++step) {
        l.module.SampleLoad();
        EXPECT_FALSE(l.module.CheckProcesses());
    }
    EXPECT_EQ(l.fake.loadCounters.interfaceReads, 0);
    EXPECT_EQ(l.fake.loadCounters.processorReads, 0);
    std::string lines;
    TextSinkOf sink([&](const char* line) { lines += std::string(line) + "\n"; });
    l.module.ListSettings(sink);
    EXPECT_EQ(lines.find("Traffic"), std::string::npos);
    EXPECT_EQ(lines.find("Cpu"), std::string::npos);
}

TEST(LoadProbe, ValuesAreReadWholeOrNotAtAllAndWhatIsNotReadHolds) {
    struct Case {
        const char* raw;
        int32_t traffic;  // as read for TrafficKBps
        int32_t cpu;      // as read for CpuPercent
    };
    const Case cases[] = {
        {"500", 500, kLoadKeyOff}, {" 42 ", 42, 42},       {"1", 1, 1},
        {"99", 99, 99},            {"100", 100, kLoadKeyOff}, {"10000000", 10000000, kLoadKeyOff},
        {"10000001", kLoadKeyOff, kLoadKeyOff}, {"0", kLoadKeyOff, kLoadKeyOff},
        {"-5", kLoadKeyOff, kLoadKeyOff}, {"+5", kLoadKeyOff, kLoadKeyOff},
        {"1.5", kLoadKeyOff, kLoadKeyOff}, {"500kB", kLoadKeyOff, kLoadKeyOff},
        {"50%", kLoadKeyOff, kLoadKeyOff}, {"", kLoadKeyOff, kLoadKeyOff},
        {"abc", kLoadKeyOff, kLoadKeyOff}, {"99999999999999999999", kLoadKeyOff, kLoadKeyOff},
    };
    for (const Case& c : cases) {
        for (const LoadKey* key : {&kTrafficKey, &kCpuKey}) {
            const int32_t expected = key == &kTrafficKey ? c.traffic : c.cpu;
            FakePlatform fake;
            fake.profile.Set(key->name, c.raw);
            ServiceModule module{fake.os};
            module.ReadSettingsValues();
            module.OpenLog(DBG);
            const int32_t read = key == &kTrafficKey ? module.settings.TrafficKBps
                                                     : module.settings.CpuPercent;
            EXPECT_EQ(read, expected) << key->name << "=" << c.raw;
            std::vector<std::string> problems;
            TextSinkOf sink([&](const char* text) { problems.emplace_back(text); });
            module.CheckSettings(false, sink);
            const std::string hold = module.settingsHold;
            if (expected == kLoadKeyOff) {  // not read: the probe is off, and the service holds
                EXPECT_NE(hold.find(std::string(key->name) + "=" + c.raw + " is not a whole number"),
                          std::string::npos)
                    << key->name << "=" << c.raw << ": " << hold;
            } else {
                EXPECT_EQ(hold, "") << key->name << "=" << c.raw;
                EXPECT_TRUE(problems.empty()) << key->name << "=" << c.raw << ": " << problems[0];
            }
        }
    }
}

TEST(LoadProbe, CountersTheCheckCannotReadAreNamed) {
    FakePlatform fake;
    fake.profile.Set("TrafficKBps", "100");
    fake.loadCounters.interfacesFail = true;
    ServiceModule module{fake.os};
    module.ReadSettingsValues();
    std::vector<std::string> problems;
    TextSinkOf sink([&](const char* text) { problems.emplace_back(text); });
    module.CheckSettings(false, sink);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("TrafficKBps: the counters cannot be read (error 13)"),
              std::string::npos)
        << problems[0];
}

TEST(LoadProbe, TheLivingStatusNamesTheLoadThatHoldsTheMachineUp) {
    Loaded l;
    l.module.settings.TrafficKBps = 100;
    l.module.Mode = ModeExtend;
    ASSERT_TRUE(l.LookAfter(60, 12000000));  // 200 kB/s
    char text[kLivingStatusSize] = "延長中";
    l.module.AppendLoadNote(text, sizeof text);
    EXPECT_STREQ(text, "延長中／（通信量 200 kB/秒：使用中）");
    // A listed program found first takes the note's place: the load did not decide.
    l.module.NoteUse(UseCause::Program);
    char other[kLivingStatusSize] = "延長中";
    l.module.AppendLoadNote(other, sizeof other);
    EXPECT_STREQ(other, "延長中");
}

}  // namespace
