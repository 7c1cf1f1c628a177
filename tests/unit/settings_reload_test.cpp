// The reload: the parameter-change control posts it to the loop thread, which reads the settings
// again between two steps, logs them as at start-up, and carries the scheduler's state on under
// the new settings; -Check names a file that differs from what the running service read.
#include <string>

#include "tests/unit/scheduler_fixture.h"

namespace {

FakeProfile* editedProfile = nullptr;

// The first look finds the machine in use, and the file is edited meanwhile: WaitTime 0 ends
// the extension at its first look without use.
bool UseSeenWhileTheFileIsEdited(ServiceModule&) {
    if (editedProfile == nullptr) return false;  // no use at the looks after the first
    editedProfile->Set("WaitTime", "0");
    editedProfile = nullptr;
    return true;
}

class SettingsReload : public SchedulerTest {
protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        fake.profile.Set("Logging", "-1");
        fake.profile.Set("ShutdownTime", "1100");  // open over the fake's noon
        fake.profile.Set("ShudownRange", "120");
        fake.profile.Set("StartTime", "1230");  // not working hours at noon
        fake.profile.Set("CheckCycle", "1");
        fake.profile.Set("WaitTime", "20");
        module.runningAsService = false;
        module.tickTimerId = 0;
    }
    size_t Count(const std::string& text) { return LinesWith(text).size(); }
};

TEST_F(SettingsReload, TheParameterChangeControlAsksTheLoopAndNeverStops) {
    module.loopThreadId = 77;
    module.ControlHandler(6);
    ASSERT_EQ(fake.messages.posts.size(), 1u);
    EXPECT_EQ(fake.messages.posts[0].threadId, 77u);
    EXPECT_EQ(fake.messages.posts[0].message.message, kWmReloadSettings);
    EXPECT_FALSE(module.stopRequested.load());
    EXPECT_EQ(module.tickTimerId.load(), 0u);  // untouched: it was 0, and no stop cleared it
    EXPECT_EQ(Count("Handler action --- SERVICE_CONTROL_PARAMCHANGE"), 1u);
    EXPECT_TRUE(fake.eventLog.entries.empty());  // not a bad request
}

// Between the two steps the file changes and the reload reads it: the extension under way goes
// on (no new start-up guard, no return to standby) and ends by the new WaitTime at its next look.
TEST_F(SettingsReload, ReadsTheFileBetweenStepsAndTheStateGoesOnUnderTheNewSettings) {
    editedProfile = &fake.profile;
    calls().onProcesses = UseSeenWhileTheFileIsEdited;
    // The guard of 120 steps, then a look in use (extended), a look without use (1 of 20 minutes).
    fake.messages.EnqueueTick(121);
    fake.messages.Enqueue(kWmReloadSettings);
    fake.messages.EnqueueTick();  // a look without use: WaitTime 0 is passed, 20 would not be
    module.RunScheduler();

    EXPECT_EQ(Count(" Vespera --- Start (v"), 1u);
    EXPECT_EQ(Count(" Vespera --- Reload (v"), 1u);
    EXPECT_EQ(Count("     WaitTime=20"), 1u);
    EXPECT_EQ(Count("     WaitTime=0"), 1u);
    EXPECT_EQ(Count("   Settings ---"), 2u);
    const auto lines = LogLines();
    size_t reload = 0, extended = 0, shutdown = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("Vespera --- Reload") != std::string::npos) reload = i;
        if (lines[i].find(ChangeText(ModeStandby, ModeExtend)) != std::string::npos) extended = i;
        if (lines[i].find(ChangeText(ModeExtend, ModeShutdown)) != std::string::npos) shutdown = i;
    }
    EXPECT_LT(extended, reload);
    EXPECT_LT(reload, shutdown);
    EXPECT_EQ(calls().probes, "PPP");
    EXPECT_EQ(Count(ChangeText(ModeExtend, ModeStandby)), 0u);
    EXPECT_EQ(module.settings.WaitTime, 0u);
}

TEST_F(SettingsReload, AsAServiceTheReloadIsReportedBegunAndDone) {
    module.runningAsService = true;
    fake.messages.EnqueueTick();
    fake.messages.Enqueue(kWmReloadSettings);
    module.RunScheduler();
    EXPECT_EQ(fake.dispatcher.reloadReports, (std::vector<bool>{true, false}));
    EXPECT_EQ(Count(" Vespera --- Reload (v"), 1u);
}

}  // namespace
