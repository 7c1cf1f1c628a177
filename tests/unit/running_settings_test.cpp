// What the running service read: recorded under its service key at its start, compared by
// -Check with the file as it is, taken back at its end; a record whose process has ended says
// nothing.
#include <gtest/gtest.h>

#include <string>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

FakeProcess Process(uint32_t id, const char* name) {
    FakeProcess p;
    p.id = id;
    p.name = name;
    return p;
}

const char kServiceKey[] = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Vespera";

std::string CheckOutput(FakePlatform& fake) {
    fake.console.out.clear();
    ServiceModule check(fake.os);
    check.LoadScheduleTexts(1);
    check.runningAsService = false;
    check.RunCheckCommand();
    return fake.console.out;
}

TEST(RunningSettings, CheckSaysWhetherTheRunningServiceReadTheFileAsItIs) {
    FakePlatform fake;
    fake.registry.AddKey(kServiceKey);
    fake.profile.Set("ShutdownTime", "300");
    fake.profile.Set("ProcName00", "backup.exe");
    ServiceModule service(fake.os);
    service.LoadScheduleTexts(1);
    service.runningAsService = true;
    service.ReadSettings();
    fake.processes.list = {Process(700, "vespera")};  // the service's own process (the fake's id)

    const std::string same = "Running service: process 700 reads these settings\n";
    const std::string other = "Running service: process 700 read other settings";
    EXPECT_NE(CheckOutput(fake).find(same), std::string::npos) << fake.console.out;

    struct Edit {
        const char* key;
        const char* value;
    };
    // Each edit changes what is read, the hold included; putting it back reads as before.
    const Edit edits[] = {{"ShutdownTime", "400"},    {"ProcName00", "rsync"},
                          {"ProcName00", "a.exe; b"}, {"HostName03", "192.0.2.1"},
                          {"WaitTime", "20x"},        {"NoticeMinutes", "5"}};
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.key);
        const auto values = fake.profile.values;
        const auto order = fake.profile.order;
        fake.profile.Set(e.key, e.value);
        const std::string out = CheckOutput(fake);
        // A value that reads as the same setting ("20x" reads as 20) is no difference.
        EXPECT_EQ(out.find(other) != std::string::npos, std::string(e.key) != "WaitTime") << out;
        fake.profile.values = values;
        fake.profile.order = order;
        EXPECT_NE(CheckOutput(fake).find(same), std::string::npos);
    }

    // A record left by a process that has ended, and a service that has stopped: no line.
    fake.processes.list = {Process(700, "bash")};
    EXPECT_EQ(CheckOutput(fake).find("Running service"), std::string::npos);
    fake.processes.list = {Process(700, "vespera")};
    service.ForgetRunningSettings();
    EXPECT_EQ(CheckOutput(fake).find("Running service"), std::string::npos);
}

}  // namespace
