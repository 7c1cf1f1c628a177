// The Linux service manager over a temporary unit directory, the in-memory registry and a
// recording systemctl first on PATH (nothing reaches the real service manager).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/linux/registry.h"
#include "platform/linux/service_manager.h"
#include "platform/linux/unit_file.h"
#include "tests/fakes/fake_registry.h"
#include "tests/integration/file_text.h"
#include "tests/integration/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

// Every test drives the service manager through manager and service handles and then checks what
// it left behind: unit files in the scratch directory, keys in the fake registry, and the lines
// that the recording script appended for each systemctl call. A refusal shows as a zero handle or
// false, with the reason in LastError(). The manager finds its surroundings through PATH and
// VESPERA_UNIT_DIR, which belong to the whole process, so the fixture sets both before a test and
// undoes them after it.
const char kServiceKey[] = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Vespera";

std::string ReadFile(const fs::path& path) { return ReadFileText(path.string()); }

// The registry is declared before services, which is constructed on a reference to it.
struct ServiceManagerFixture : ::testing::Test {
    ScratchDirectory scratch;
    fs::path root, unitDir, binDir, record;
    std::string savedPath;
    FakeRegistry registry;
    LinuxServiceManager services{registry};

    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "the service manager needs root";
        ASSERT_TRUE(scratch.ok());
        root = scratch.path();
        unitDir = root / "units";
        binDir = root / "bin";
        record = root / "systemctl.calls";
        fs::create_directories(unitDir);
        fs::create_directories(binDir);
        // Each call appends its arguments as one line and reports success, so the record holds the
        // calls in order. The file does not exist until the first call.
        WriteFileText((binDir / "systemctl").string(),
                      "#!/bin/sh\necho \"$*\" >> '" + record.string() + "'\nexit 0\n");
        fs::permissions(binDir / "systemctl", fs::perms::owner_all);
        // Copied into a string, because the pointer from getenv may not survive the setenv that
        // follows.
        savedPath = std::getenv("PATH");
        setenv("PATH", (binDir.string() + ":" + savedPath).c_str(), 1);
        setenv("VESPERA_UNIT_DIR", unitDir.c_str(), 1);
    }
    void TearDown() override {
        // TearDown also runs when SetUp skipped or failed early. The root is then still empty and
        // savedPath was never filled, so restoring would wipe PATH.
        if (root.empty()) return;
        setenv("PATH", savedPath.c_str(), 1);
        unsetenv("VESPERA_UNIT_DIR");
    }
    // Returns the new service's handle, which the caller must close, or 0 when creation was
    // refused. The manager handle is closed first, so tests that read LastError() afterwards rely
    // on that close leaving the error alone.
    Handle Create(const char* binaryPath) {
        ServiceEntry entry;
        entry.name = "Vespera";
        entry.displayName = "Vespera";
        entry.binaryPath = binaryPath;
        // The written NUL and the literal's own terminator make the double NUL that ends a Windows
        // dependency list.
        entry.dependencies = "RPCSS\0";
        const Handle manager = services.OpenManager(kScManagerAllAccess);
        EXPECT_NE(manager, 0u);
        const Handle service = services.CreateService(manager, entry);
        services.CloseServiceHandle(manager);
        return service;
    }
};

}  // namespace

TEST_F(ServiceManagerFixture, CreateWritesTheUnitAndTheServiceKeyThenReloads) {
    // The entry carries the path in quotes, as a Windows service does, while UnitFileText takes it
    // bare. The blank and the percent sign both have a meaning of their own in a unit file.
    const Handle service = Create("\"/opt/my tools/100%/vespera\"");
    ASSERT_NE(service, 0u);
    services.CloseServiceHandle(service);
    EXPECT_EQ(ReadFile(unitDir / "vespera.service"),
              UnitFileText("Vespera", "/opt/my tools/100%/vespera", LinuxRegistryBase()));
    EXPECT_TRUE(registry.HasKey(kServiceKey));
    EXPECT_EQ(ReadFile(record), "daemon-reload\n");
    EXPECT_FALSE(fs::exists(unitDir / "vespera.service.new"));
    EXPECT_EQ(registry.OpenHandles(), 0u);
}

// A path that systemd would refuse to start writes nothing: no unit, no key, no reload.
TEST_F(ServiceManagerFixture, APathSystemdCannotStartIsRefusedWithBadPathname) {
    // One path each for an inner quote, a line break, a backslash and a byte that is not valid
    // UTF-8.
    const char* const paths[] = {"\"/opt/a\"b/vespera\"", "\"/opt/new\nline/vespera\"",
                                 "\"/opt/back\\slash/vespera\"", "\"/opt/\xff/vespera\""};
    for (const char* path : paths) {
        EXPECT_EQ(Create(path), 0u) << path;
        EXPECT_EQ(services.LastError(), kErrorServicePathRefused) << path;
        EXPECT_FALSE(fs::exists(unitDir / "vespera.service")) << path;
        EXPECT_FALSE(fs::exists(unitDir / "vespera.service.new")) << path;
        EXPECT_FALSE(registry.HasKey(kServiceKey)) << path;
        EXPECT_FALSE(fs::exists(record)) << path;
    }
}

TEST_F(ServiceManagerFixture, AnExistingEntryIsNotOverwritten) {
    services.CloseServiceHandle(Create("\"/a/vespera\""));
    // A different path under the same name, so the file's content tells which of the two calls
    // wrote it.
    EXPECT_EQ(Create("\"/b/vespera\""), 0u);
    EXPECT_EQ(services.LastError(), 1073u);
    EXPECT_NE(ReadFile(unitDir / "vespera.service").find("/a/vespera"), std::string::npos);
}

TEST_F(ServiceManagerFixture, OpenServiceFindsTheUnitFile) {
    const Handle manager = services.OpenManager(kScManagerAllAccess);
    EXPECT_EQ(services.OpenService(manager, "Vespera", kServiceQueryConfig), 0u);
    EXPECT_EQ(services.LastError(), 1060u);
    // Written by hand with no registry key beside it: the unit file alone decides whether the
    // service is found.
    WriteFileText((unitDir / "vespera.service").string(), "[Service]\n");
    const Handle service = services.OpenService(manager, "Vespera", kServiceQueryConfig);
    EXPECT_NE(service, 0u);
    services.CloseServiceHandle(service);
    services.CloseServiceHandle(manager);
}

TEST_F(ServiceManagerFixture, StopAndDeleteGoThroughSystemctlAndRemoveBoth) {
    services.CloseServiceHandle(Create("\"/opt/vespera\""));
    const Handle manager = services.OpenManager(kScManagerAllAccess);
    const Handle service = services.OpenService(manager, "Vespera", kDelete | kServiceStop);
    ASSERT_NE(service, 0u);
    ServiceStatus status;
    EXPECT_TRUE(services.ControlService(service, kServiceControlStop, status));
    EXPECT_FALSE(services.ControlService(service, 4, status));  // only stop is sent
    EXPECT_TRUE(services.DeleteService(service));
    services.CloseServiceHandle(service);
    services.CloseServiceHandle(manager);
    EXPECT_FALSE(fs::exists(unitDir / "vespera.service"));
    EXPECT_FALSE(registry.HasKey(kServiceKey));
    // Deletion takes the service's own key and leaves its parent.
    EXPECT_TRUE(registry.HasKey("HKLM\\SYSTEM\\CurrentControlSet\\Services"));
    // The first reload comes from Create and the last from DeleteService. The refused control code
    // 4 left no line between them.
    EXPECT_EQ(ReadFile(record), "daemon-reload\nstop --no-block vespera.service\ndaemon-reload\n");
}

TEST_F(ServiceManagerFixture, AMissingUnitDirectoryRefusesTheManager) {
    // The services member was built before SetUp set the variable, so the directory has to be read
    // at call time for this change to count.
    setenv("VESPERA_UNIT_DIR", (root / "absent").c_str(), 1);
    EXPECT_EQ(services.OpenManager(kScManagerAllAccess), 0u);
    EXPECT_EQ(services.LastError(), 2u);
}

TEST_F(ServiceManagerFixture, NamesThatAreNoUnitNamesAreRefused) {
    ServiceEntry entry;
    // Joined to the unit directory, this name would lead out of it, and "a/b" below would lead
    // into a subdirectory.
    entry.name = "../evil";
    entry.binaryPath = "\"/v\"";
    const Handle manager = services.OpenManager(kScManagerAllAccess);
    EXPECT_EQ(services.CreateService(manager, entry), 0u);
    EXPECT_EQ(services.LastError(), 123u);
    EXPECT_EQ(services.OpenService(manager, "a/b", kServiceQueryConfig), 0u);
    services.CloseServiceHandle(manager);
    EXPECT_TRUE(fs::is_empty(unitDir));
}
