// Runs of many steps: the first step's line, the start-up guard, extensions that end in a
// shutdown, the hold after it, and the alternation when working hours cover the whole day.
#include <algorithm>

#include "tests/unit/scheduler_fixture.h"

namespace {

// Ticks the scheduler many times in a row and checks how long each phase lasts, what is probed on
// the way and which mode lines are logged. A test fixes the settings, window and working hours,
// queues probe answers in calls(), then ticks and compares the module's mode and counters with the
// recorded calls. Once the queued answers run out, a probe finds nothing, which is what lets an
// extension run on into a shutdown. StepsUntil measures a phase by ticking until a mode appears.
class SchedulerSequence : public SchedulerTest {
protected:
    // Steps until the mode is `mode`; the number of steps taken, or -1 after `limit` steps.
    int StepsUntil(int32_t mode, int limit = 500) {
        // Ticks before it looks, so the result is at least 1 even if the mode already matches.
        for (int steps = 1; steps <= limit; ++steps) {
            module.SchedulerTick();
            if (module.Mode == mode) return steps;
        }
        return -1;
    }
};

TEST_F(SchedulerSequence, FirstStepLogsTheChangeFromMinusOne) {
    SetWindow(false);
    module.SchedulerTick();
    const auto lines = LinesWith("LapTime=[  1,  0, 0] --- " + ChangeText(-1, ModeStandby));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("-LOG-"), std::string::npos);
    module.SchedulerTick();
    EXPECT_EQ(LinesWith("LapTime=[  2,  0, 0] --- " + StayText(ModeStandby)).size(), 1u);
}

TEST_F(SchedulerSequence, StartUpGuardKeepsTheFirstStepsFromProbing) {
    for (int32_t range : {0, 1, 3, 5}) {
        Reset();
        module.settings.ShudownRange = range;
        module.settings.ShutdownTrigger = TriggerClientExtend;
        SetWindow(true);
        // The guard lifts on the step whose lap count reaches the range: with 3, steps 1 and 2
        // stay silent and step 3 probes. Ranges 0 and 1 both probe on step 1, as the lap is
        // already 1 there.
        const int firstProbe = std::max(range, 1);
        for (int step = 1; step < firstProbe; ++step) module.SchedulerTick();
        EXPECT_EQ(calls().probes, "") << "range " << range;
        EXPECT_EQ(module.Mode, ModeStandby) << "range " << range;
        module.SchedulerTick();
        EXPECT_EQ(calls().probes, "PH") << "range " << range;
        EXPECT_EQ(module.Mode, ModeShutdown) << "range " << range;
    }
}

// shutdownAtStep is the first multiple of checkCycle strictly above waitTime: 9 for 3 and 7, but 8
// for 4 and 4, since an idle count equal to the wait is not enough.
struct ExtensionCase {
    uint32_t checkCycle, waitTime, shutdownAtStep;
};

TEST_F(SchedulerSequence, ExtensionShutsDownAtTheFirstProbeStepBeyondWaitTime) {
    const ExtensionCase cases[] = {{5, 20, 25}, {5, 0, 5},   {1, 0, 1},
                                   {3, 7, 9},   {1, 20, 21}, {4, 4, 8}};
    for (const ExtensionCase& c : cases) {
        Reset();
        module.settings.ShutdownTrigger = TriggerClientExtend;
        module.settings.ShudownRange = 0;
        module.settings.CheckCycle = c.checkCycle;
        module.settings.WaitTime = c.waitTime;
        SetWindow(true);
        SetWorkingHours(false);
        calls().processAnswers = {true};  // the extension begins; nothing is seen afterwards
        module.SchedulerTick();
        ASSERT_EQ(module.Mode, ModeExtend);
        EXPECT_EQ(StepsUntil(ModeShutdown), static_cast<int>(c.shutdownAtStep))
            << "cycle " << c.checkCycle << " wait " << c.waitTime;
        EXPECT_EQ(module.extendMinutes, c.shutdownAtStep);
        EXPECT_EQ(module.idleMinutes, c.shutdownAtStep);
        // Every probe step of the extension probed both, and only those steps did.
        std::string probes = "P";
        // The leading P is the standby probe, which found a program and so skipped the hosts.
        // Cycle 5 with wait 20 then adds PH at steps 5, 10, 15, 20 and 25.
        for (uint32_t step = c.checkCycle; step <= c.shutdownAtStep; step += c.checkCycle)
            probes += "PH";
        EXPECT_EQ(calls().probes, probes);
    }
}

TEST_F(SchedulerSequence, HoldLastsShudownRangePlusOneSteps) {
    for (int32_t range : {0, 3, 7}) {
        Reset();
        module.settings.ShudownRange = range;
        module.settings.ShutdownKind = KindRestart;
        SetWindow(false);
        module.Mode = ModeShutdown;
        // With prevMode equal to Mode, the next line reads as a change from ModeShutdown, not from
        // the initial -1.
        module.prevMode = ModeShutdown;
        module.lapMinutes = 10;
        module.extendMinutes = 25;
        module.idleMinutes = 21;
        module.SchedulerTick();
        EXPECT_EQ(calls().shutdownKinds, std::vector<int32_t>{KindRestart});
        EXPECT_EQ(
            LinesWith("LapTime=[ 11, 25,21] --- " + ChangeText(ModeShutdown, ModeHold)).size(), 1u);
        // The hold ends when its count exceeds the range: for 3, the steps counting 1, 2 and 3
        // stay and the fourth returns to standby.
        EXPECT_EQ(StepsUntil(ModeStandby), range + 1) << "range " << range;
        EXPECT_EQ(LinesWith(ChangeText(ModeHold, ModeStandby)).size(), 1u);
        EXPECT_EQ(LinesWith(StayText(ModeHold)).size(), static_cast<size_t>(range));
        EXPECT_EQ(module.holdMinutes, 0u);
        EXPECT_EQ(module.extendMinutes, 0u);
        EXPECT_EQ(module.idleMinutes, 0u);
        EXPECT_EQ(calls().shutdownKinds.size(), 1u);
    }
}

TEST_F(SchedulerSequence, WorkingHoursAllDayAlternateStandbyAndExtension) {
    module.settings.ShutdownTrigger = TriggerClientExtend;
    module.settings.ShudownRange = 0;
    module.settings.ShutdownTime = 0;
    module.settings.ShutdownEndTime = 0;  // the whole day
    module.settings.StartTime = 0;        // equal bounds: all day working hours too
    calls().processAnswers = {true, true, true};
    std::vector<int32_t> modes;
    for (int i = 0; i < 4; ++i) {
        module.SchedulerTick();
        modes.push_back(module.Mode);
    }
    // The open window lets a seen program start the extension, and working hours end it one step
    // later without a probe, so four steps use two of the three answers.
    EXPECT_EQ(modes, (std::vector<int32_t>{ModeExtend, ModeStandby, ModeExtend, ModeStandby}));
    EXPECT_EQ(LinesWith("-LOG-").size(), 4u);
    EXPECT_EQ(calls().probes, "PP");
}

TEST_F(SchedulerSequence, ClientDependentPollsHostsOnADayThatNeverComes) {
    module.settings.ShutdownTrigger = TriggerClientDepend;
    module.settings.ShudownRange = 3;
    module.settings.CheckCycle = 5;
    SetWindow(false);
    for (int i = 0; i < 20; ++i) module.SchedulerTick();
    // Laps 5, 10, 15 and 20 poll the hosts alone; finding none outside the window leaves standby
    // in place instead of shutting down.
    EXPECT_EQ(calls().probes, "HHHH");
    EXPECT_EQ(module.Mode, ModeStandby);
    calls().hostAnswers = {true};
    EXPECT_EQ(StepsUntil(ModeExtend, 5), 5);
}

}  // namespace
