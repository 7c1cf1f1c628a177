// The step's transition table: every row one case, from the mode, trigger, counters, window,
// working hours and probe answers to the probes called, the new mode and counters, the re-posted
// tick, the shutdown request and the mode line.
#include "tests/unit/scheduler_fixture.h"

namespace {

// Checks single scheduler steps in isolation: a row is loaded straight into the module's mode,
// counters and settings, one tick runs, and the resulting state, probe calls, posted messages,
// shutdown requests and log lines are compared with the row. Because the state is set directly, no
// row depends on the steps that would normally lead to it. The mode before and after also decides
// which side effects are expected, so a new row needs no extra checks. A separate test covers a
// host pass given up midway, which has to leave the mode alone.
struct Row {
    const char* name;
    int32_t from;
    int32_t trigger;
    // The step adds one to a running count before testing it: lap 14 is tested as 15, a multiple
    // of CheckCycle 5, and lap 0 as 1, still below ShudownRange 3. In an extension the cycle
    // follows the extend count instead, so 9 probes as 10 while 5 passes silently as 6.
    uint32_t lap, extend, idle, hold;  // before the step
    bool window, workingHours, processes, hosts;
    // The string also pins what is skipped. P alone means the hosts were not asked, because a
    // program was seen or the trigger ignores hosts; H alone is the poll trigger 3 makes outside
    // the window.
    const char* probes;  // expected calls, "P" and "H" in order
    int32_t to;
    // Entering ModeShutdown or ModeHold keeps the extend and idle counts, as when 24 and 20 become
    // 25 and 21, while a return to ModeStandby clears them. A successful probe during an extension
    // zeroes idle only; extend goes on counting.
    uint32_t extendAfter, idleAfter, holdAfter;
};

// ShudownRange 3, CheckCycle 5, WaitTime 20 throughout.
const Row kRows[] = {
    {"StandbyGuardHoldsBeforeRange", ModeStandby, 2, 0, 0, 0, 0, true, false, true, true, "",
     ModeStandby, 0, 0, 0},
    {"StandbyTrigger2WindowProgram", ModeStandby, 2, 10, 0, 0, 0, true, false, true, true, "P",
     ModeExtend, 0, 0, 0},
    {"StandbyTrigger3WindowProgram", ModeStandby, 3, 10, 0, 0, 0, true, false, true, false, "P",
     ModeExtend, 0, 0, 0},
    {"StandbyTrigger2WindowHost", ModeStandby, 2, 10, 0, 0, 0, true, false, false, true, "PH",
     ModeExtend, 0, 0, 0},
    {"StandbyTrigger3WindowHost", ModeStandby, 3, 10, 0, 0, 0, true, false, false, true, "PH",
     ModeExtend, 0, 0, 0},
    {"StandbyTrigger2WindowNothing", ModeStandby, 2, 10, 0, 0, 0, true, false, false, false, "PH",
     ModeShutdown, 0, 0, 0},
    {"StandbyTrigger3WindowNothing", ModeStandby, 3, 10, 0, 0, 0, true, false, false, false, "PH",
     ModeShutdown, 0, 0, 0},
    {"StandbyTrigger2OutsideWindow", ModeStandby, 2, 14, 0, 0, 0, false, false, true, true, "",
     ModeStandby, 0, 0, 0},
    {"StandbyTrigger3OutsideCycleHost", ModeStandby, 3, 14, 0, 0, 0, false, false, true, true, "H",
     ModeExtend, 0, 0, 0},
    {"StandbyTrigger3OutsideCycleNoHost", ModeStandby, 3, 14, 0, 0, 0, false, false, true, false,
     "H", ModeStandby, 0, 0, 0},
    {"StandbyTrigger3OutsideOffCycle", ModeStandby, 3, 10, 0, 0, 0, false, false, true, true, "",
     ModeStandby, 0, 0, 0},
    {"StandbyTrigger1WindowProgram", ModeStandby, 1, 10, 0, 0, 0, true, false, true, true, "P",
     ModeExtend, 0, 0, 0},
    {"StandbyTrigger1WindowNothingIgnoresHosts", ModeStandby, 1, 10, 0, 0, 0, true, false, false,
     true, "P", ModeShutdown, 0, 0, 0},
    {"StandbyTrigger0AsTrigger1", ModeStandby, 0, 10, 0, 0, 0, true, false, false, true, "P",
     ModeShutdown, 0, 0, 0},
    {"StandbyTrigger4AsTrigger1", ModeStandby, 4, 10, 0, 0, 0, true, false, true, true, "P",
     ModeExtend, 0, 0, 0},
    {"StandbyTrigger1OutsideWindow", ModeStandby, 1, 14, 0, 0, 0, false, false, false, false, "",
     ModeStandby, 0, 0, 0},
    {"StandbyTrigger4OutsideWindowNoHosts", ModeStandby, 4, 14, 0, 0, 0, false, false, false, true,
     "", ModeStandby, 0, 0, 0},
    {"ExtendTrigger2WorkingHoursAbandons", ModeExtend, 2, 30, 9, 9, 0, true, true, true, true, "",
     ModeStandby, 0, 0, 0},
    {"ExtendTrigger1WorkingHoursAbandons", ModeExtend, 1, 30, 4, 4, 0, true, true, true, true, "",
     ModeStandby, 0, 0, 0},
    {"ExtendTrigger0WorkingHoursAbandons", ModeExtend, 0, 30, 4, 4, 0, true, true, true, true, "",
     ModeStandby, 0, 0, 0},
    {"ExtendTrigger3IgnoresWorkingHours", ModeExtend, 3, 30, 5, 5, 0, true, true, false, false, "",
     ModeExtend, 6, 6, 0},
    {"ExtendOffCycleCounts", ModeExtend, 2, 30, 5, 3, 0, true, false, false, false, "", ModeExtend,
     6, 4, 0},
    {"ExtendProgramResetsIdle", ModeExtend, 1, 30, 9, 9, 0, true, false, true, false, "P",
     ModeExtend, 10, 0, 0},
    {"ExtendHostResetsIdle", ModeExtend, 2, 30, 9, 9, 0, true, false, false, true, "PH", ModeExtend,
     10, 0, 0},
    {"ExtendTrigger4ProbesHosts", ModeExtend, 4, 30, 9, 9, 0, true, false, false, true, "PH",
     ModeExtend, 10, 0, 0},
    {"ExtendTrigger1IdleOverWaitShutsDown", ModeExtend, 1, 30, 24, 20, 0, true, false, false, true,
     "P", ModeShutdown, 25, 21, 0},
    {"ExtendTrigger2IdleOverWaitShutsDown", ModeExtend, 2, 30, 24, 20, 0, true, false, false, false,
     "PH", ModeShutdown, 25, 21, 0},
    {"ExtendTrigger3IdleOverWaitShutsDown", ModeExtend, 3, 30, 24, 20, 0, false, true, false, false,
     "PH", ModeShutdown, 25, 21, 0},
    {"ExtendIdleAtWaitContinues", ModeExtend, 2, 30, 19, 19, 0, true, false, false, false, "PH",
     ModeExtend, 20, 20, 0},
    {"ShutdownIssuesAndHolds", ModeShutdown, 2, 30, 25, 21, 0, true, false, true, true, "",
     ModeHold, 25, 21, 0},
    {"HoldOverRangeReturnsToStandby", ModeHold, 2, 30, 25, 21, 3, true, false, true, true, "",
     ModeStandby, 0, 0, 0},
    {"HoldWithinRangeStays", ModeHold, 2, 30, 25, 21, 2, true, false, true, true, "", ModeHold, 25,
     21, 3},
    {"IllegalModeChangesNothing", 5, 2, 30, 4, 2, 1, true, false, true, true, "", 5, 4, 2, 1},
};

// GoogleTest finds this overload through Row's namespace, so the two have to stay together;
// without it a parameter is printed as raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class TransitionTable : public SchedulerTest, public ::testing::WithParamInterface<Row> {};

TEST_P(TransitionTable, Step) {
    const Row& row = GetParam();
    module.settings.ShutdownTrigger = row.trigger;
    module.settings.ShudownRange = 3;
    module.settings.CheckCycle = 5;
    module.settings.WaitTime = 20;
    module.settings.ShutdownKind = KindForcePowerOff;
    SetWindow(row.window);
    SetWorkingHours(row.workingHours);
    // Window and working hours both depend on the clock and ShutdownTime, so arranging one can
    // disturb the other. Checking both after both are set stops a row from passing or failing
    // under conditions it does not name.
    ASSERT_EQ(module.IsShutdownWindow(), row.window);
    ASSERT_EQ(module.IsWorkingHours(), row.workingHours);
    module.Mode = row.from;
    // Makes the row's own mode the logged starting point; a leftover prevMode would turn a step
    // that stays into a logged change.
    module.prevMode = row.from;
    module.lapMinutes = row.lap;
    module.extendMinutes = row.extend;
    module.idleMinutes = row.idle;
    module.holdMinutes = row.hold;
    calls().processAnswers = {row.processes};
    calls().hostAnswers = {row.hosts};

    module.SchedulerTick();

    EXPECT_EQ(calls().probes, row.probes);
    EXPECT_EQ(module.Mode, row.to);
    // The lap advances in every row, including the one whose mode is illegal.
    EXPECT_EQ(module.lapMinutes, row.lap + 1);
    EXPECT_EQ(module.extendMinutes, row.extendAfter);
    EXPECT_EQ(module.idleMinutes, row.idleAfter);
    EXPECT_EQ(module.holdMinutes, row.holdAfter);

    // Entering ModeShutdown re-posts the tick to the loop thread; nothing else posts.
    if (row.to == ModeShutdown) {
        // The request itself belongs to the following step, so the tick is posted again. A message
        // counts as the running tick only as kWmTimer under the recorded timer's id, hence the
        // check on wParam as well as on the message.
        ASSERT_EQ(fake.messages.posts.size(), 1u);
        EXPECT_EQ(fake.messages.posts[0].threadId, fake.runtime.threadId);
        EXPECT_EQ(fake.messages.posts[0].message.message, kWmTimer);
        EXPECT_EQ(fake.messages.posts[0].message.wParam, fake.messages.timerId);
    } else {
        EXPECT_TRUE(fake.messages.posts.empty());
    }
    // The request goes out on the step that starts in ModeShutdown, not on the one that enters it,
    // so rows ending in ModeShutdown expect none.
    if (row.from == ModeShutdown) {
        EXPECT_EQ(calls().shutdownKinds, std::vector<int32_t>{KindForcePowerOff});
    } else {
        EXPECT_TRUE(calls().shutdownKinds.empty());
    }

    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    // The mode line comes last in a step's output; the illegal row also logs its error, so the
    // number of lines is not fixed.
    const std::string& modeLine = lines.back();
    if (row.to != row.from) {
        EXPECT_NE(modeLine.find("-LOG-"), std::string::npos) << modeLine;
        EXPECT_NE(modeLine.find(ChangeText(row.from, row.to)), std::string::npos) << modeLine;
        EXPECT_EQ(module.prevMode, row.to);
    } else {
        EXPECT_NE(modeLine.find("-DBG-"), std::string::npos) << modeLine;
        EXPECT_NE(modeLine.find(StayText(row.to)), std::string::npos) << modeLine;
    }
    // An illegal mode is reported once and then kept, so the row with mode 5 also passes the
    // unchanged branch above with its usual mode line.
    const bool illegal = row.from != ModeStandby && row.from != ModeExtend &&
                         row.from != ModeShutdown && row.from != ModeHold;
    const std::string illegalText =
        "Error --- Illegal value! Mode=[" + std::to_string(row.from) + "]";
    EXPECT_EQ(LinesWith(illegalText).size(), illegal ? 1u : 0u);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// which binds Row::name too.
INSTANTIATE_TEST_SUITE_P(Rows, TransitionTable, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// A host pass that a stop abandoned decides nothing: the mode and the counters stay as they
// were, where a pass that found no host would have led to the shutdown.
struct AbandonedCase {
    const char* name;
    int32_t trigger;
    int32_t mode;
    uint32_t idle;
    uint32_t idleAfter;
};

TEST_F(SchedulerTest, AnAbandonedHostPassMakesNoDecision) {
    // Both cases sit where an empty host pass would shut down: standby in an open window, and an
    // extension whose idle count of 51 is past the wait of 10. That count still moves from 50 to
    // 51, because abandoning the pass withholds the decision, not the minute.
    const AbandonedCase cases[] = {
        {"standby in the window", TriggerClientExtend, ModeStandby, 0, 0},
        {"extension past the wait", TriggerClientDepend, ModeExtend, 50, 51},
    };
    for (const AbandonedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        module.settings.ShutdownTrigger = c.trigger;
        // A cycle of 1 makes the extension probe on its very first step, and the range of 0 below
        // does the same for standby by lifting the start-up guard.
        module.settings.CheckCycle = 1;
        module.settings.WaitTime = 10;
        module.settings.ShudownRange = 0;
        SetWindow(true);
        SetWorkingHours(false);
        module.Mode = c.mode;
        module.prevMode = c.mode;
        module.idleMinutes = c.idle;
        calls().hostAnswers = {false};
        // Raises the flag while the host pass is under way, so the step has already begun when the
        // stop arrives and must notice it after the pass returns.
        calls().duringHosts = [](ServiceModule& m) { m.hostPassAbandoned = true; };

        module.SchedulerTick();

        // Shows that the host pass was really reached; without this, a step that never probed
        // would satisfy the checks below.
        EXPECT_EQ(calls().probes, "PH");
        EXPECT_EQ(module.Mode, c.mode);
        EXPECT_EQ(module.idleMinutes, c.idleAfter);
        EXPECT_TRUE(calls().shutdownKinds.empty());
        EXPECT_TRUE(fake.messages.posts.empty()) << "no shutdown step is posted";
        module.hostPassAbandoned = false;
    }
}
