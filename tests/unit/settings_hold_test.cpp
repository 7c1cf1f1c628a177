// The hold: a settings problem that may hide use keeps every shutdown from being made, logs each
// refusal, and shows in the living status; a file without such a problem holds nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/unit/log_lines.h"

namespace {

const std::string kLogPath = "/opt/vespera/vespera.log";
// The hold, the refusal in the log and the living status must all carry this same text unchanged.
const char kSlotProblem[] = "HostName60 is not read: the slots run from HostName00 to HostName49";

using Keys = std::vector<std::pair<std::string, std::string>>;

// A module taken as far as the check of its settings, which is the step that fills settingsHold.
// The tests then act on it as a running service would.
struct Held {
    explicit Held(const Keys& keys) {
        for (const auto& [key, value] : keys) fake.profile.Set(key, value);
        module.ReadSettingsValues();
        // The log is opened by hand at DBG, so the refusals are written although the keys set no
        // Logging value.
        module.OpenLog(DBG);
        // The problems themselves are dropped here; what the tests look at is the reason the
        // module keeps.
        TextSinkOf sink([](const char*) {});
        module.CheckSettings(false, sink);
    }
    FakePlatform fake;
    // Declared after fake because it is built from fake.os: members are built in this order and
    // destroyed in reverse, so the platform outlives the module.
    ServiceModule module{fake.os};
};

TEST(SettingsHold, OnlyProblemsThatMayHideUseHold) {
    struct Case {
        Keys keys;
        std::string hold;
    };
    // ProcNam00 and ShutdownTimee are both unknown keys, yet only the first holds. An empty hold
    // means that shutdowns may go ahead.
    const Case cases[] = {
        {{{"HostName60", "pc"}}, kSlotProblem},
        {{{"ProcNam00", "backup.exe"}},
         "Unknown key ProcNam00 is not read; the nearest known key is ProcName00"},
        {{{"ProcName00", std::string(40, 'x')}},
         "ProcName00 is longer than 31 characters: only \"" + std::string(31, 'x') + "\" is read"},
        // Problems that change the schedule, not what is looked for, are named only.
        {{{"ShutdownTimee", "2200"}}, ""},
        {{{"ShutdownTime", "22:00"}}, ""},
        {{{"Logging", "9"}}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        Held held(c.keys);
        EXPECT_EQ(std::string(held.module.settingsHold), c.hold) << c.hold;
    }
}

TEST(SettingsHold, ShutdownIsRefusedAndLoggedWhileHeld) {
    Held held(Keys{{"HostName60", "pc"}});
    held.module.ShutdownProc(KindPowerOff);
    // A second call with another kind shows that each refusal is logged, not just the first.
    held.module.ShutdownProc(KindForceRestart);
    EXPECT_TRUE(held.fake.power.calls.empty());  // not even the privilege is asked for
    const std::vector<LoggedMessage> lines = LoggedMessages(held.fake.files, kLogPath);
    // Exactly two lines also means that the check in Held wrote nothing to the log itself.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (LoggedMessage{"WRN", "settings_hold.cpp",
                                       std::string("ShutdownProc(2): Shutdown refused: the "
                                                   "settings file may hide use: ") +
                                           kSlotProblem}));
    EXPECT_EQ(lines[1].body.rfind("ShutdownProc(3): Shutdown refused", 0), 0u);

    // The counterpart with a valid slot: the same setup reaches the power calls, so the refusal
    // above comes from the hold alone.
    Held sound(Keys{{"HostName07", "pc"}});
    sound.module.ShutdownProc(KindPowerOff);
    EXPECT_EQ(sound.fake.power.calls,
              (std::vector<std::string>{"EnableShutdownPrivilege", "ExitWindows(9,0)"}));
}

TEST(SettingsHold, TheLivingStatusSaysSo) {
    Held held(Keys{{"HostName60", "pc"}});
    // The mode and the idle minutes are set directly, without running a check cycle. The 20
    // minutes of waiting in the text are the default WaitTime, as the file sets none.
    held.module.Mode = ModeExtend;
    held.module.idleMinutes = 1;
    held.module.PublishLivingStatus();
    EXPECT_EQ(
        held.fake.dispatcher.statuses,
        std::vector<std::string>{
            std::string("延長中：未使用 1 分／待ち時間 20 分／保留中：設定ファイルを直してサービス"
                        "を再起動するまで電源を切りません（") +
            kSlotProblem + "）"});
    char line[512];
    ASSERT_TRUE(held.module.ComposeSettingsHold(line, sizeof line));
    EXPECT_EQ(std::string(line),
              std::string("Hold: no power off until the settings file is mended and the service "
                          "restarted; the first problem: ") +
                  kSlotProblem);
}

}  // namespace

namespace {

// A long reason: the living status stays within its buffer, cut after a whole character.
TEST(SettingsHold, ALongStatusIsCutOnACharacterBoundary) {
    // The key is 9 + 55 = 64 bytes long and is still taken as a possible program name, so it holds
    // and makes the reason long enough to overflow the status.
    const std::string key = "ProcName0" + std::string(55, 'x');
    Held held(Keys{{key, "backup.exe"}});
    // Without a hold the status would be short and the checks of the cut would have nothing to
    // test.
    ASSERT_NE(held.module.settingsHold[0], '\0');
    held.module.Mode = ModeExtend;
    held.module.idleMinutes = 1;
    held.module.PublishLivingStatus();
    ASSERT_EQ(held.fake.dispatcher.statuses.size(), 1u);
    const std::string status = held.fake.dispatcher.statuses[0];
    EXPECT_LT(status.size(), static_cast<size_t>(kLivingStatusSize));
    // The cut may give up a few bytes rather than split a character, so the length is checked as a
    // range: from kLivingStatusSize - 7 to kLivingStatusSize - 1.
    EXPECT_GT(status.size(), static_cast<size_t>(kLivingStatusSize) - 8);  // it was cut
    // The walk starts at the front because a byte near the end does not tell by itself whether it
    // begins a character.
    const char* at = status.c_str();
    while (*at != '\0') at = held.fake.text.CharNext(at);
    EXPECT_EQ(at, status.c_str() + status.size());  // the last character is whole
    // The cut takes from the end, so the state and the minutes survive and only the reason is
    // shortened.
    EXPECT_EQ(status.rfind("延長中：未使用 1 分／待ち時間 20 分／保留中：", 0), 0u);
}

}  // namespace
