// Status reports: each report hands the whole record with the state changed; pending states carry
// a wait hint and a check point that advances, every other state reports both as 0.
#include <gtest/gtest.h>

#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

// The new state goes into the module's own record as well as to the dispatcher, and it stays there
// when the dispatcher refuses the report; the return value alone tells the two outcomes apart.
TEST(StatusReport, ChangesTheStateAndHandsTheRecordUnderTheStatusHandle) {
    struct Case {
        uint32_t state;
        bool taken;
        uint32_t checkPoint, waitHint;
        uint32_t accepted;  // no control while start is pending, the stop in every other state
    };
    // The rows with taken false expect the same fields as their taken counterparts: a refusal
    // changes nothing in what was sent.
    const Case cases[] = {
        {kServiceStartPending, true, 1, kPendingWaitHintMs, 0},
        {kServiceRunning, true, 0, 0, 1},
        {kServiceStopPending, true, 1, kPendingWaitHintMs, 1},
        {kServiceStopped, true, 0, 0, 1},
        {kServiceRunning, false, 0, 0, 1},
        {kServiceStopped, false, 0, 0, 1},
        {kServiceStartPending, false, 1, kPendingWaitHintMs, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " taken " << c.taken);
        FakePlatform fake;
        fake.dispatcher.setStatusResult = c.taken;
        ServiceModule module(fake.os);
        // Any value other than the default 0 will do; it shows that the report goes out under the
        // stored handle.
        module.statusHandle = 33;

        EXPECT_EQ(module.ReportStatus(c.state), c.taken);

        // Exactly one report, also after a refusal, so ReportStatus does not retry. The assertion
        // ends the test before an empty list is indexed.
        ASSERT_EQ(fake.dispatcher.reports.size(), 1u);
        EXPECT_EQ(fake.dispatcher.reportedHandles[0], 33u);
        const ServiceStatus& sent = fake.dispatcher.reports[0];
        EXPECT_EQ(sent.currentState, c.state);
        EXPECT_EQ(module.status.currentState, c.state);
        // SERVICE_WIN32_OWN_PROCESS: the service has its process to itself.
        EXPECT_EQ(sent.serviceType, 0x10u);
        EXPECT_EQ(sent.controlsAccepted, c.accepted);
        EXPECT_EQ(sent.win32ExitCode, 0u);
        EXPECT_EQ(sent.serviceSpecificExitCode, 0u);
        EXPECT_EQ(sent.checkPoint, c.checkPoint);
        EXPECT_EQ(sent.waitHint, c.waitHint);
    }
}

// Four calls of ReportStatus and three successful repeats make the seven reports expected below.
// The two repeats that return false must add none, or the later entries would shift.
TEST(StatusReport, APendingStateRepeatedAdvancesItsCheckPointAndTheNextStateClearsIt) {
    FakePlatform fake;
    ServiceModule module(fake.os);
    module.statusHandle = 33;
    EXPECT_FALSE(module.RepeatPendingStatus());  // stopped: nothing is pending
    module.ReportStatus(kServiceStartPending);
    EXPECT_TRUE(module.RepeatPendingStatus());
    module.ReportStatus(kServiceRunning);
    EXPECT_FALSE(module.RepeatPendingStatus());  // running: nothing is reported
    module.ReportStatus(kServiceStopPending);    // a new pending state starts at 1 again
    EXPECT_TRUE(module.RepeatPendingStatus());
    EXPECT_TRUE(module.RepeatPendingStatus());
    module.ReportStatus(kServiceStopped);

    struct Expected {
        uint32_t state, checkPoint, waitHint;
    };
    const Expected expected[] = {
        {kServiceStartPending, 1, kPendingWaitHintMs},
        {kServiceStartPending, 2, kPendingWaitHintMs},
        {kServiceRunning, 0, 0},
        {kServiceStopPending, 1, kPendingWaitHintMs},
        {kServiceStopPending, 2, kPendingWaitHintMs},
        {kServiceStopPending, 3, kPendingWaitHintMs},
        {kServiceStopped, 0, 0},
    };
    // Has to stop the test on a mismatch, since the loop indexes the reports by the length of the
    // expected list.
    ASSERT_EQ(fake.dispatcher.reports.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(testing::Message() << "report " << i);
        EXPECT_EQ(fake.dispatcher.reports[i].currentState, expected[i].state);
        EXPECT_EQ(fake.dispatcher.reports[i].checkPoint, expected[i].checkPoint);
        EXPECT_EQ(fake.dispatcher.reports[i].waitHint, expected[i].waitHint);
        EXPECT_EQ(fake.dispatcher.reportedHandles[i], 33u);
    }
}

// A start-up that ends after a stop was taken must not show the service running again: the
// manager would then refuse every further stop of a service whose loop has already ended.
TEST(StatusReport, AfterStopPendingRunningIsNeverReported) {
    struct Case {
        std::vector<uint32_t> asked;
        std::vector<uint32_t> reported;
    };
    // In the second case only the Running asked for after StopPending is dropped, while the second
    // StopPending is reported again. The third case shows that the bar is tied to StopPending:
    // from Stopped, Running is reported as usual.
    const Case cases[] = {
        {{kServiceStartPending, kServiceStopPending, kServiceRunning, kServiceStopped},
         {kServiceStartPending, kServiceStopPending, kServiceStopped}},
        {{kServiceStartPending, kServiceRunning, kServiceStopPending, kServiceRunning,
          kServiceStopPending, kServiceStopped},
         {kServiceStartPending, kServiceRunning, kServiceStopPending, kServiceStopPending,
          kServiceStopped}},
        {{kServiceStopped, kServiceRunning}, {kServiceStopped, kServiceRunning}},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        ServiceModule module(fake.os);
        for (uint32_t state : c.asked) {
            const bool taken = module.ReportStatus(state);
            // The state is read after the call, so the expected false also relies on a refused
            // Running leaving the record at StopPending.
            EXPECT_EQ(taken, !(state == kServiceRunning &&
                               module.status.currentState == kServiceStopPending));
        }
        std::vector<uint32_t> reported;
        for (const auto& r : fake.dispatcher.reports) reported.push_back(r.currentState);
        EXPECT_EQ(reported, c.reported);
    }
}

TEST(StatusReport, APendingStateIsRepeatedOnlyForAsLongAsAStopMayTake) {
    FakePlatform fake;
    ServiceModule module(fake.os);
    // This first report has check point 1 and does not count as a repeat. With a limit of 3, the
    // repeats would carry 2, 3 and 4, hence the limit plus one for both the last check point and
    // the number of reports; the refused repeat adds nothing to either.
    module.ReportStatus(kServiceStopPending);
    for (uint32_t i = 0; i < kMaxPendingRepeats; ++i)
        ASSERT_TRUE(module.RepeatPendingStatus()) << i;
    EXPECT_FALSE(module.RepeatPendingStatus());  // a stop that hangs must show as hung
    EXPECT_EQ(fake.dispatcher.reports.back().checkPoint, kMaxPendingRepeats + 1);
    EXPECT_EQ(fake.dispatcher.reports.size(), kMaxPendingRepeats + 1);
}

// Building the module must not report anything by itself: the handle is still 0 at that point.
TEST(StatusReport, TheRecordStartsStoppedWithEveryOtherFieldAtItsDefault) {
    FakePlatform fake;
    ServiceModule module(fake.os);
    EXPECT_EQ(module.statusHandle, 0u);
    EXPECT_EQ(module.status.serviceType, 0x10u);
    EXPECT_EQ(module.status.currentState, kServiceStopped);
    EXPECT_EQ(module.status.controlsAccepted, 1u);
    EXPECT_EQ(module.status.win32ExitCode, 0u);
    EXPECT_EQ(module.status.serviceSpecificExitCode, 0u);
    EXPECT_EQ(module.status.checkPoint, 0u);
    EXPECT_EQ(module.status.waitHint, 0u);
    EXPECT_TRUE(fake.dispatcher.reports.empty());
}

// The reporter thread against the threads that report: it repeats only the pending state, with
// the check point one higher each time, and reports nothing once it has been stopped.
TEST(PendingReporterConcurrent, RepeatsThePendingStateAndNothingAfterItIsStopped) {
    FakePlatform fake;
    ServiceModule module(fake.os);
    // Set before the reporter starts, so that the thread works with the short interval and the
    // wait below ends soon.
    module.pendingRepeatMs = 1;
    module.ReportStatus(kServiceStopPending);
    module.StartPendingReporter();
    bool advanced = false;
    // The number of rounds is bounded, so a reporter that never advances the check point fails the
    // test instead of hanging it.
    for (int i = 0; i < 10000000 && !advanced; ++i) {
        {
            // The reporter thread changes the record at the same time, so the check point is read
            // under the lock.
            std::lock_guard<std::mutex> hold(module.statusLock);
            // Check point 3 means the first report and two repeats by the thread.
            advanced = module.status.checkPoint >= 3;
        }
        std::this_thread::yield();
    }
    // The reporter is stopped before Stopped is reported and before the list of reports is read,
    // which happens below without a lock.
    module.StopPendingReporter();
    module.ReportStatus(kServiceStopped);
    // Checked only after the reporter was stopped, because a failed assertion leaves the test at
    // once and would skip that call.
    ASSERT_TRUE(advanced);

    const std::vector<ServiceStatus>& reports = fake.dispatcher.reports;
    // Three pending reports at least, for check points 1 to 3, and the final Stopped.
    ASSERT_GE(reports.size(), 4u);
    // Leaves out the last report. Check point i + 1 at index i means that no repeat was lost,
    // doubled or sent out of order.
    for (size_t i = 0; i + 1 < reports.size(); ++i) {
        EXPECT_EQ(reports[i].currentState, kServiceStopPending) << i;
        EXPECT_EQ(reports[i].checkPoint, i + 1) << i;
        EXPECT_EQ(reports[i].waitHint, kPendingWaitHintMs) << i;
    }
    EXPECT_EQ(reports.back().currentState, kServiceStopped);
    EXPECT_EQ(reports.back().checkPoint, 0u);
}
