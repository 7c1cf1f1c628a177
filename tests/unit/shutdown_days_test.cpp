// ShutdownDays in the service: read and logged as written, describing the schedule, and opening
// the window on its weekdays only.
#include <gtest/gtest.h>

#include <string>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

// Declaration order matters: the module is built from fake.os, so the platform must come first,
// and it is destroyed after the module.
struct Fixture {
    FakePlatform fake;
    ServiceModule module{fake.os};

    Fixture() { module.LoadScheduleTexts(fake.os.instance); }
    std::string Description() {
        // Cleared first, so an empty result means this call published no text, not that an older
        // one was left over.
        fake.dispatcher.published.clear();
        module.WriteDescription();
        return fake.dispatcher.published;
    }
};

struct DescribedCase {
    const char* list;
    const char* description;
};

// Both seven-day ranges give 毎日, so a range may begin on Sunday or run from Monday through to
// Sunday.
const DescribedCase kDescribed[] = {
    {"Mon-Fri", "平日 22:00 時刻指定型シャットダウン（電源OFF）を行います。"},
    {"月,水,金", "月水金 22:00 時刻指定型シャットダウン（電源OFF）を行います。"},
    {"Sat,Sun", "土日 22:00 時刻指定型シャットダウン（電源OFF）を行います。"},
    {"Sun-Sat", "毎日 22:00 時刻指定型シャットダウン（電源OFF）を行います。"},
    {"Mon-Sun", "毎日 22:00 時刻指定型シャットダウン（電源OFF）を行います。"},
    // Absent or empty: ShutdownDay describes the day, as without the key.
    {"", "15日 22:00 時刻指定型シャットダウン（電源OFF）を行います。"},
    // Unreadable: no window opens, and there is no schedule to describe.
    {"Mon-Fir", ""},
};

}  // namespace

TEST(ShutdownDays, DescribesTheDaysOrLeavesShutdownDayToDoIt) {
    for (const DescribedCase& c : kDescribed) {
        SCOPED_TRACE(c.list);
        Fixture f;
        // Set in all cases: a result naming weekdays shows that the list wins, and the empty one
        // for Mon-Fir that an unreadable list does not fall back to the 15th.
        f.fake.profile.Set("ShutdownDay", "15");
        f.fake.profile.Set("ShutdownTime", "2200");
        if (c.list[0] != '\0') f.fake.profile.Set("ShutdownDays", c.list);
        f.module.ReadSettings();
        EXPECT_EQ(f.Description(), c.description);
    }
}

TEST(ShutdownDays, IsLoggedAsWrittenAndMarkedWhenUnreadable) {
    Fixture f;
    f.fake.profile.Set("Logging", "1");
    f.fake.profile.Set("ShutdownDays", "Mon-Fir");
    f.module.ReadSettings();
    // The flag is needed beside the zero, because a zero ShutdownDays by itself also means that no
    // list was given.
    EXPECT_TRUE(f.module.settings.ShutdownDaysUnreadable);
    EXPECT_EQ(f.module.settings.ShutdownDays, 0);
    const std::string log = f.fake.files.Content("/opt/vespera/vespera.log");
    EXPECT_NE(log.find("     ShutdownDay=0\n"), std::string::npos) << log;
    EXPECT_NE(log.find("):     ShutdownDays=[Mon-Fir]\n"), std::string::npos) << log;
}

TEST(ShutdownDays, OpensTheWindowOnTheListedWeekdaysOnly) {
    Fixture f;
    f.module.settings.ShutdownDay = 31;  // ruled out by the list, which takes its place
    f.module.settings.ShutdownTime = 2200;
    f.module.settings.ShutdownEndTime = 2203;
    // Fills the setting directly, without ReadSettings. If parsing failed, the loop below would
    // say nothing about the list, hence ASSERT.
    ASSERT_TRUE(ParseDayList("Mon-Fri", JapaneseDayNames{}, f.module.settings.ShutdownDays));
    // December 2026: the 21st is a Monday.
    for (int day = 20; day <= 26; ++day) {
        SCOPED_TRACE(day);
        // 22:01 lies inside 22:00 to 22:03 on all seven days, so the weekday alone decides: Sunday
        // the 20th and Saturday the 26th stay closed.
        f.fake.clock.Set(2026, 12, day, 22, 1);
        const bool weekday = day >= 21 && day <= 25;
        EXPECT_EQ(f.module.IsShutdownWindow(), weekday);
    }
}

TEST(ShutdownDays, TheCheckAndTheStatusNameTheNextWindowsOnTheListedDaysOnly) {
    Fixture f;
    f.fake.profile.Set("ShutdownDays", "Mon,Wed");
    f.fake.profile.Set("ShutdownTime", "2200");
    f.fake.clock.Set(2026, 12, 22, 12, 0);  // a Tuesday
    f.module.RunCheckCommand();
    const std::string& out = f.fake.console.out;
    const size_t windows = out.find("Next shutdown windows");
    ASSERT_NE(windows, std::string::npos) << out;
    // One unbroken string, searched from the heading on: a window on an unlisted day between these
    // three would break the match. Tuesday the 22nd is skipped although its 22:00 is still ahead.
    EXPECT_NE(out.find("  2026-12-23 Wed 22:00-22:03\n"
                       "  2026-12-28 Mon 22:00-22:03\n"
                       "  2026-12-30 Wed 22:00-22:03\n",
                       windows),
              std::string::npos)
        << out;

    char status[kLivingStatusSize];
    // No scheduler runs here, so the mode is set by hand. Keep this after RunCheckCommand, as the
    // test itself never calls ReadSettings.
    f.module.Mode = ModeStandby;
    f.module.ComposeLivingStatus(status, sizeof status);
    EXPECT_STREQ(status, "待機中：次のシャットダウン（電源OFF）は 2026/12/23（水曜） 22:00");
}
