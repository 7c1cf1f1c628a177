// The service entry: whether it exists, creating and deleting it, and the message boxes that
// show the service manager's failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "service/install_messages.h"
#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

// Runs the module's install, removal and existence check against a scripted service manager and
// compares the result, the message boxes and the recorded calls. The two table tests build a new
// FakePlatform and module for each row and load them through Script, so boxes and open handles
// cannot carry over from one row to the next; the other tests use the fixture's own pair.
// serviceName has to be filled before a call, because the entry's name and the boxes' caption are
// expected to equal it.
struct InstallFixture : ::testing::Test {
    FakePlatform fake;
    // Has to stay declared after fake: members are built in the order of declaration, and this one
    // takes fake.os.
    ServiceModule module{fake.os};
    void SetUp() override { std::strcpy(module.serviceName, "Vespera"); }
    std::string BoxText() const {
        return fake.dialogs.boxes.empty() ? "" : fake.dialogs.boxes[0].text;
    }
};

struct BoxCase {
    const char* name;
    bool installed;
    // 0 refuses the first opening, 1 lets one through and refuses the next, and -1 stands in the
    // rows where no opening is refused.
    int managerOpensLeft;
    bool failOpenForChange, failCreate, failDelete;
    bool expectedResult;
    const char* expectedBox;  // "" for none
};

// The name inserted has to equal the one the tests copy into serviceName, or the installed rows
// would run as if there were no entry.
void Script(FakeServiceManager& services, const BoxCase& c) {
    if (c.installed) services.installed.insert("Vespera");
    services.managerOpensLeft = c.managerOpensLeft;
    services.failOpenForChange = c.failOpenForChange;
    services.failCreate = c.failCreate;
    services.failDelete = c.failDelete;
}

}  // namespace

TEST_F(InstallFixture, InstallShowsTheFailuresOfTheServiceManager) {
    // The row for an existing entry also makes creation fail, yet expects success and no box: the
    // entry has to be noticed before a creation is tried.
    const BoxCase cases[] = {
        {"manager refused", false, 0, false, false, false, false, VESPERA_TEXT_MANAGER_NOT_OPENED},
        {"create refused", false, -1, false, true, false, false, VESPERA_TEXT_SERVICE_NOT_CREATED},
        {"already installed", true, -1, false, true, false, true, ""},
        {"created", false, -1, false, false, false, true, ""},
    };
    for (const BoxCase& c : cases) {
        FakePlatform local;
        ServiceModule m(local.os);
        std::strcpy(m.serviceName, "Vespera");
        Script(local.services, c);
        EXPECT_EQ(m.InstallService(), c.expectedResult) << c.name;
        const std::string box = local.dialogs.boxes.empty() ? "" : local.dialogs.boxes[0].text;
        EXPECT_EQ(box, c.expectedBox) << c.name;
        // Just the first box's text is compared, so this bound is what catches a second message
        // for the same failure.
        EXPECT_LE(local.dialogs.boxes.size(), 1u) << c.name;
        for (const auto& b : local.dialogs.boxes) {
            EXPECT_EQ(b.caption, "Vespera") << c.name;
            EXPECT_EQ(b.type, 0u) << c.name;
        }
        // Checked for failing rows too: a refused creation must still close the manager's handle
        // opened before it.
        EXPECT_EQ(local.services.OpenHandles(), 0u) << c.name;
    }
}

TEST_F(InstallFixture, RemoveShowsTheFailuresOfTheServiceManager) {
    // Removal opens the manager twice, first for the existence check and then for the deletion.
    // With 0 openings left the check itself fails and removal reports success; with 1 the check
    // passes and the second opening fails, which shows the box.
    const BoxCase cases[] = {
        {"not installed", false, -1, false, false, false, true, ""},
        // The existence check cannot open the manager either: no entry is assumed, no message.
        {"manager refused throughout", true, 0, false, false, false, true, ""},
        {"manager refused after the check", true, 1, false, false, false, false,
         VESPERA_TEXT_MANAGER_NOT_OPENED},
        {"open for deletion refused", true, -1, true, false, false, false,
         VESPERA_TEXT_SERVICE_NOT_OPENED},
        {"deletion refused", true, -1, false, false, true, false, VESPERA_TEXT_SERVICE_NOT_DELETED},
        {"deleted", true, -1, false, false, false, true, ""},
    };
    for (const BoxCase& c : cases) {
        FakePlatform local;
        ServiceModule m(local.os);
        std::strcpy(m.serviceName, "Vespera");
        Script(local.services, c);
        EXPECT_EQ(m.RemoveService(), c.expectedResult) << c.name;
        const std::string box = local.dialogs.boxes.empty() ? "" : local.dialogs.boxes[0].text;
        EXPECT_EQ(box, c.expectedBox) << c.name;
        EXPECT_LE(local.dialogs.boxes.size(), 1u) << c.name;
        EXPECT_EQ(local.services.OpenHandles(), 0u) << c.name;
    }
}

TEST_F(InstallFixture, CreatesTheEntryWithTheQuotedPathAsADemandStartService) {
    // The space in the path is the point: unquoted, the command line could be split after
    // "/opt/my".
    fake.runtime.modulePath = "/opt/my tools/vespera";
    ASSERT_TRUE(module.InstallService());
    ASSERT_EQ(fake.services.created.size(), 1u);
    const auto& entry = fake.services.created[0];
    EXPECT_EQ(entry.name, "Vespera");
    EXPECT_EQ(entry.displayName, "Vespera");
    EXPECT_EQ(entry.binaryPath, "\"/opt/my tools/vespera\"");
    EXPECT_EQ(entry.access, 0xF01FFu);
    EXPECT_EQ(entry.serviceType, 0x10u);
    EXPECT_EQ(entry.startType, 3u);
    EXPECT_EQ(entry.errorControl, 1u);
    EXPECT_EQ(entry.dependencies, "RPCSS;");
    EXPECT_EQ(fake.services.calls.back(), "CloseServiceHandle");
}

TEST_F(InstallFixture, RemoveAsksTheServiceToStopThenDeletesItsEntry) {
    fake.services.installed.insert("Vespera");
    ASSERT_TRUE(module.RemoveService());
    // The first four calls are the existence check, which closes both its handles before the
    // removal opens its own. The stop request has to come before DeleteService, while the
    // service's handle is still open.
    const std::vector<std::string> expected = {"OpenManager 0xF003F", "OpenService Vespera 0x1",
                                               "CloseServiceHandle",  "CloseServiceHandle",
                                               "OpenManager 0xF003F", "OpenService Vespera 0x10020",
                                               "ControlService 1",    "DeleteService",
                                               "CloseServiceHandle",  "CloseServiceHandle"};
    EXPECT_EQ(fake.services.calls, expected);
    EXPECT_EQ(fake.services.installed.count("Vespera"), 0u);
}

TEST_F(InstallFixture, IsServiceInstalledAsksOnlyToQueryTheConfiguration) {
    EXPECT_FALSE(module.IsServiceInstalled());
    fake.services.installed.insert("Vespera");
    EXPECT_TRUE(module.IsServiceInstalled());
    // Index 1 belongs to the first check, made while there was no entry: the opening is recorded
    // even when it fails.
    EXPECT_EQ(fake.services.calls[1], "OpenService Vespera 0x1");
    EXPECT_EQ(fake.services.OpenHandles(), 0u);
    EXPECT_TRUE(fake.dialogs.boxes.empty());
}
