// Status reports: each report hands the whole record with only the state changed.
#include <gtest/gtest.h>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

TEST(StatusReport, ChangesOnlyTheStateAndHandsTheRecordUnderTheStatusHandle) {
    struct Case {
        uint32_t state;
        bool taken;
    };
    const Case cases[] = {
        {kServiceStartPending, true}, {kServiceRunning, true},  {kServiceStopPending, true},
        {kServiceStopped, true},      {kServiceRunning, false}, {kServiceStopped, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " taken " << c.taken);
        FakePlatform fake;
        fake.dispatcher.setStatusResult = c.taken;
        ServiceModule module(fake.os);
        module.statusHandle = 33;

        EXPECT_EQ(module.ReportStatus(c.state), c.taken);

        ASSERT_EQ(fake.dispatcher.reports.size(), 1u);
        EXPECT_EQ(fake.dispatcher.reportedHandles[0], 33u);
        const ServiceStatus& sent = fake.dispatcher.reports[0];
        EXPECT_EQ(sent.currentState, c.state);
        EXPECT_EQ(module.status.currentState, c.state);
        EXPECT_EQ(sent.serviceType, 0x10u);
        EXPECT_EQ(sent.controlsAccepted, 1u);
        EXPECT_EQ(sent.win32ExitCode, 0u);
        EXPECT_EQ(sent.serviceSpecificExitCode, 0u);
        EXPECT_EQ(sent.checkPoint, 0u);
        EXPECT_EQ(sent.waitHint, 0u);
    }
}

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
