// The schedule description: the sentence composed from the settings, stored as the service's
// "Description" value through the four-key chain, and handed to the status line.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

// Spelled with the same case as the path the chain builds, since recorded opens and closes are
// compared with it exactly.
const char kServiceKey[] = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Vespera";

// The fake registry, also recording each open (the key's path and access) and each close.
class RecordingRegistry : public FakeRegistry {
public:
    struct OpenCall {
        std::string path;
        uint32_t access;
    };
    // Recorded before the base class decides, so a refused or failed open counts as an attempt
    // too.
    uint32_t Open(RegKey& out, RegRoot root, const char* subkey, uint32_t access) override {
        opens.push_back(
            {std::string(root == RegRoot::LocalMachine ? "HKLM" : "HKCR") + "\\" + subkey, access});
        return FakeRegistry::Open(out, root, subkey, access);
    }
    uint32_t Open(RegKey& out, const RegKey& parent, const char* subkey, uint32_t access) override {
        // The parent's full path comes from the fake's handle table. A parent that isn't open
        // yields "?", so the path comparison fails visibly instead of dereferencing end().
        auto it = handles.find(parent.handle());
        opens.push_back({(it != handles.end() ? it->second : "?") + "\\" + subkey, access});
        return FakeRegistry::Open(out, parent, subkey, access);
    }
    void CloseKey(Handle key) override {
        // Look the path up before the base class closes the handle; afterwards the table can't be
        // relied on to know it.
        auto it = handles.find(key);
        closes.push_back(it != handles.end() ? it->second : "?");
        FakeRegistry::CloseKey(key);
    }
    std::vector<OpenCall> opens;
    std::vector<std::string> closes;
};

// Member order matters: os is built from fake and registry, and module from os. The recording
// registry takes the place of fake.registry, so tests must inspect f.registry, while the status
// line is still read from f.fake.dispatcher.
struct Fixture {
    FakePlatform fake;
    RecordingRegistry registry;
    Platform os{fake.clock,     fake.runtime,    fake.profile,    fake.files,   registry,
                fake.services,  fake.dispatcher, fake.eventLog,   fake.console, fake.power,
                fake.processes, fake.icmp,       fake.messages,   fake.strings, fake.text,
                fake.dialogs,   fake.com, fake.loadCounters,        fake.os.instance};
    ServiceModule module{os};

    // The tests call WriteDescription directly, without the process entry, so the texts it
    // composes from are loaded here.
    Fixture() { module.LoadScheduleTexts(os.instance); }
    // Sets the fields directly, with no settings file read in between, so a test can also plant
    // values outside the valid ranges.
    void Settle(int32_t day, int32_t time, int32_t trigger, int32_t kind) {
        module.settings.ShutdownDay = day;
        module.settings.ShutdownTime = time;
        module.settings.ShutdownTrigger = trigger;
        module.settings.ShutdownKind = kind;
    }
};

// A day of 0 means daily, -1 to -7 Sunday to Saturday, and 1 to 31 a day of the month. The time is
// hours times 100 plus minutes: 905 gives 09:05. Trigger runs from 1 to 3 and kind from 1 to 4.
struct Worked {
    int32_t day, time, trigger, kind;
    const char* description;
};

// Keep the daily 00:00 row first: other tests use kWorked[0] as the sentence for the default
// settings.
const Worked kWorked[] = {
    {0, 0, 1, 2, "毎日 00:00 時刻指定型シャットダウン（電源OFF）を行います。"},
    {-2, 2200, 2, 4, "月曜 22:00 クライアント延長型シャットダウン（強制＆電源OFF）を行います。"},
    {15, 1830, 3, 1, "15日 18:30 クライアント依存型シャットダウン（再起動）を行います。"},
    {31, 905, 2, 3, "31日 09:05 クライアント延長型シャットダウン（強制＆再起動）を行います。"},
    // The ends of the day table and a time with a leading zero in both halves.
    {-1, 1200, 1, 1, "日曜 12:00 時刻指定型シャットダウン（再起動）を行います。"},
    {-7, 2359, 1, 2, "土曜 23:59 時刻指定型シャットダウン（電源OFF）を行います。"},
    {1, 905, 3, 4, "1日 09:05 クライアント依存型シャットダウン（強制＆電源OFF）を行います。"},
};

}  // namespace

TEST(Description, StoresTheSentenceWithItsNulAndShowsItBesideTheStatus) {
    for (const Worked& w : kWorked) {
        SCOPED_TRACE(w.description);
        // A new fixture for each row keeps the write count at one and stops an earlier sentence
        // from satisfying a later row.
        Fixture f;
        f.registry.AddKey(kServiceKey);
        f.Settle(w.day, w.time, w.trigger, w.kind);
        f.module.WriteDescription();

        const std::string stored = f.registry.Value(kServiceKey, "Description");
        // The explicit length keeps the terminating NUL in the expected value; a string built from
        // the pointer alone would be one byte shorter and never match.
        EXPECT_EQ(stored, std::string(w.description, std::strlen(w.description) + 1));
        EXPECT_EQ(f.registry.writes, 1);
        EXPECT_EQ(f.fake.dispatcher.published, w.description);
        // strlen counts bytes, and each Japanese character takes several. Strictly less leaves
        // room for the NUL.
        EXPECT_LT(std::strlen(w.description), static_cast<size_t>(kDescriptionSize));
    }
}

TEST(Description, TheDefaultSettingsStoreTheFirstWorkedResult) {
    Fixture f;
    f.registry.AddKey(kServiceKey);
    // No Settle call here: the module's initial settings must already give daily, 00:00, trigger 1
    // and kind 2.
    f.module.WriteDescription();
    EXPECT_EQ(f.registry.Value(kServiceKey, "Description"),
              std::string(kWorked[0].description, std::strlen(kWorked[0].description) + 1));
}

TEST(Description, OpensFourKeysEachBelowTheLastAndClosesThemInnermostFirst) {
    Fixture f;
    f.registry.AddKey(kServiceKey);
    f.module.WriteDescription();

    // Only the service's own key is opened for writing; its three ancestors need no more than read
    // access.
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"HKLM\\SYSTEM", kKeyRead},
        {"HKLM\\SYSTEM\\CurrentControlSet", kKeyRead},
        {"HKLM\\SYSTEM\\CurrentControlSet\\Services", kKeyRead},
        {kServiceKey, kKeyWrite},
    };
    // Must stop the test on a mismatch, because the loop below indexes opens by the expected size.
    ASSERT_EQ(f.registry.opens.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(f.registry.opens[i].path, expected[i].first);
        EXPECT_EQ(f.registry.opens[i].access, expected[i].second);
    }
    const std::vector<std::string> closes = {expected[3].first, expected[2].first,
                                             expected[1].first, expected[0].first};
    EXPECT_EQ(f.registry.closes, closes);
    EXPECT_EQ(f.registry.OpenHandles(), 0u);
}

TEST(Description, AKeyThatCannotBeOpenedEndsTheChainWritesNothingAndClosesTheOpenedOnes) {
    struct Case {
        const char* present;  // the deepest key that exists
        const char* denied;   // a key refusing every open, or ""
        size_t opens;         // opens tried before the chain ends
    };
    // The count includes the failing open. With only HKLM\SYSTEM present, SYSTEM opens and
    // CurrentControlSet fails, giving 2. In the last row the service key exists, but the refusal
    // at SYSTEM ends the chain after 1.
    const Case cases[] = {
        {"HKLM", "", 1},
        {"HKLM\\SYSTEM", "", 2},
        {"HKLM\\SYSTEM\\CurrentControlSet", "", 3},
        {"HKLM\\SYSTEM\\CurrentControlSet\\Services", "", 4},  // the service is not installed
        {kServiceKey, "hklm\\system\\currentcontrolset\\services\\vespera", 4},
        {kServiceKey, "hklm\\system", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.present) + " / " + c.denied);
        Fixture f;
        f.registry.AddKey(c.present);
        if (c.denied[0] != '\0') f.registry.denied.insert(c.denied);
        f.module.WriteDescription();

        EXPECT_EQ(f.registry.writes, 0);
        EXPECT_FALSE(f.registry.HasValue(kServiceKey, "Description"));
        EXPECT_EQ(f.registry.opens.size(), c.opens);
        // The failed open yields no handle, so there is one close fewer than there are opens.
        EXPECT_EQ(f.registry.closes.size(), c.opens - 1);
        // With 4 opens, closes[0] must match opens[2] and closes[2] must match opens[0]; opens[3]
        // is the one that failed.
        for (size_t i = 0; i < f.registry.closes.size(); ++i)  // innermost first
            EXPECT_EQ(f.registry.closes[i], f.registry.opens[c.opens - 2 - i].path);
        EXPECT_EQ(f.registry.OpenHandles(), 0u);
        // The status line shows the schedule whether or not the registry took it.
        EXPECT_EQ(f.fake.dispatcher.published, kWorked[0].description);
        EXPECT_TRUE(f.fake.console.out.empty());
    }
}

TEST(Description, SettingsWithoutARowInTheTablesWriteAndShowNothing) {
    struct Case {
        int32_t day, trigger, kind;
    };
    // Each row spoils one setting and leaves the other two valid, so a failure points at one
    // table. The values lie just outside the ranges, such as day -8 or 32, or at the integer
    // limits, where index arithmetic could overflow.
    const Case cases[] = {
        {0, 0, 2},  {0, 4, 2},       {0, -1, 2}, {0, INT_MAX, 2}, {0, 1, 0},       {0, 1, 5},
        {0, 1, -1}, {0, 1, INT_MIN}, {-8, 1, 2}, {32, 1, 2},      {INT_MIN, 1, 2}, {INT_MAX, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "day " << c.day << " trigger " << c.trigger << " kind " << c.kind);
        Fixture f;
        // The key exists, so the missing write can only come from the settings.
        f.registry.AddKey(kServiceKey);
        f.Settle(c.day, 1830, c.trigger, c.kind);
        f.module.WriteDescription();

        // The settings are checked before the registry is touched. Unlike a failed open, this case
        // leaves the status line without a sentence as well.
        EXPECT_TRUE(f.registry.opens.empty());
        EXPECT_EQ(f.registry.writes, 0);
        EXPECT_TRUE(f.fake.dispatcher.published.empty());
    }
}
