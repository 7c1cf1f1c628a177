// The module's initial state: what every run and every test starts from.
#include <gtest/gtest.h>

#include <cstring>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

// Builds a module over the fake platform and reads its fields before any entry point is called, so
// the values come from construction alone.
TEST(ModuleShape, StartsWithNoTimerNoLogAndTheStatusDefaults) {
    // Declared before the module, so that it is destroyed after it.
    FakePlatform fake;
    ServiceModule module(fake.os);
    EXPECT_EQ(module.tickTimerId.load(), 0u);
    EXPECT_EQ(module.logFile, nullptr);
    EXPECT_EQ(module.pingSocket, kInvalidSocket);
    EXPECT_TRUE(module.runningAsService);
    EXPECT_EQ(module.status.serviceType, 0x10u);
    EXPECT_EQ(module.status.currentState, 1u);
    EXPECT_EQ(module.status.controlsAccepted, 1u);
    EXPECT_EQ(module.status.win32ExitCode, 0u);
    EXPECT_EQ(std::strlen(kAppIdText), 38u);
    EXPECT_EQ(std::strlen(kLibraryIdText), 38u);
}
