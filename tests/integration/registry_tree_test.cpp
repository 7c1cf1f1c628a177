// The registry on a directory tree: a temporary tree under VESPERA_REGISTRY_DIR receives the
// description, answers 2 and 5 as the registry does, and never lets a name lead outside it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/linux/linux_platform.h"
#include "service/service_module.h"

namespace fs = std::filesystem;

namespace {

// Win32 error codes: 161 for a malformed path, 234 for a buffer too small for the value.
constexpr uint32_t kErrorBadPathname = 161;
constexpr uint32_t kErrorMoreData = 234;

// Gives each test a fresh temporary directory with the tree one level down, so that a name
// escaping the tree still lands where the test can see it and TearDown removes it.
class RegistryTree : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vespera-registry-XXXXXX";
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        top = pattern;
        base = top / "registry";
        fs::create_directory(base);
        setenv("VESPERA_REGISTRY_DIR", base.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VESPERA_REGISTRY_DIR");
        std::error_code ignored;
        // A directory left with mode 0 could not be listed or emptied by an ordinary user. The
        // mode is restored in the loop body, before the iterator moves on and descends into that
        // directory.
        for (auto& entry : fs::recursive_directory_iterator(top, ignored))
            chmod(entry.path().c_str(), 0755);
        fs::remove_all(top, ignored);
    }
    // Returns the bytes unchanged, NULs included. A missing file gives an empty string, the same
    // as an empty one.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path top;   // the test's own directory, holding the tree and a neighbour outside it
    fs::path base;  // VESPERA_REGISTRY_DIR
    // Constructed before SetUp sets the variable, so these tests rely on the directory being
    // looked up when a key is opened, not when the registry is made.
    LinuxRegistry registry;
};

}  // namespace

TEST_F(RegistryTree, TheServiceKeyReceivesTheDescriptionWithItsNulWhateverTheCaseOfItsKeys) {
    const char* trees[] = {"HKEY_LOCAL_MACHINE/SYSTEM/CurrentControlSet/Services/Vespera",
                           "hkey_local_machine/system/CURRENTCONTROLSET/services/vespera"};
    for (const char* tree : trees) {
        SCOPED_TRACE(tree);
        // Clears the previous round's tree, so that only one spelling of the keys exists at a
        // time.
        fs::remove_all(base);
        fs::create_directories(base / tree);
        LinuxPlatform platform;
        ServiceModule module(platform.os);
        // The description is put together from these texts, so they are loaded before
        // WriteDescription.
        module.LoadScheduleTexts(platform.os.instance);
        module.settings.ShutdownDay = 31;
        // The time is hour times 100 plus minute: 905 is shown as 09:05.
        module.settings.ShutdownTime = 905;
        module.settings.ShutdownTrigger = 2;
        module.settings.ShutdownKind = 3;
        module.WriteDescription();

        const std::string expected =
            "31日 09:05 クライアント延長型シャットダウン（強制＆再起動）を行います。";
        EXPECT_EQ(Read(base / tree / "Description"), expected + std::string(1, '\0'));
    }
}

TEST_F(RegistryTree, WithoutTheServiceKeyNothingIsWritten) {
    // The tree stops at Services, one level above the service's key; WriteDescription must not
    // create the missing key.
    fs::create_directories(base / "HKEY_LOCAL_MACHINE/SYSTEM/CurrentControlSet/Services");
    LinuxPlatform platform;
    ServiceModule module(platform.os);
    module.LoadScheduleTexts(platform.os.instance);
    module.WriteDescription();

    size_t entries = 0;
    for (auto& entry : fs::recursive_directory_iterator(base)) {
        EXPECT_TRUE(entry.is_directory()) << entry.path();
        ++entries;
    }
    EXPECT_EQ(entries, 4u);  // the four directories made above, nothing more
}

TEST_F(RegistryTree, MissingKeysAndValuesAnswer2) {
    fs::create_directories(base / "HKEY_CLASSES_ROOT/AppID");
    RegKey key;
    // Here even the root's directory is missing, which gives the same answer as a missing subkey.
    EXPECT_EQ(registry.Open(key, RegRoot::LocalMachine, "SYSTEM", kKeyRead), kErrorFileNotFound);
    EXPECT_EQ(registry.Open(key, RegRoot::ClassesRoot, "AppID\\{none}", kKeyRead),
              kErrorFileNotFound);
    EXPECT_FALSE(key.IsOpen());
    ASSERT_EQ(registry.Open(key, RegRoot::ClassesRoot, "AppID", kKeyRead), 0u);
    char data[8];
    uint32_t size = sizeof data;
    EXPECT_EQ(registry.QueryValue(key, "LocalService", data, size), kErrorFileNotFound);
    EXPECT_EQ(registry.QueryValue(key, nullptr, data, size), kErrorFileNotFound);
    RegKey child;
    EXPECT_EQ(registry.Open(child, key, "{none}", kKeyRead), kErrorFileNotFound);

    // The same registry object now has to follow the changed variable, and a tree that does not
    // exist answers like a missing key.
    setenv("VESPERA_REGISTRY_DIR", (top / "absent").c_str(), 1);
    EXPECT_EQ(registry.Open(child, RegRoot::ClassesRoot, "AppID", kKeyRead), kErrorFileNotFound);
}

TEST_F(RegistryTree, ValuesAreFilesHoldingTheirBytesAndTheDefaultValueIsAt) {
    RegKey key;
    // AppID does not exist yet either: Create makes the missing keys along the path.
    ASSERT_EQ(registry.Create(key, RegRoot::ClassesRoot, "AppID\\{GUID}", kKeyRead | kKeyWrite),
              0u);
    EXPECT_EQ(registry.SetString(key, nullptr, "Vespera", 8), 0u);
    EXPECT_EQ(registry.SetString(key, "LocalService", "Vespera", 8), 0u);
    EXPECT_EQ(Read(base / "HKEY_CLASSES_ROOT/AppID/{GUID}/@"), std::string("Vespera", 8));
    EXPECT_EQ(Read(base / "HKEY_CLASSES_ROOT/AppID/{GUID}/LocalService"),
              std::string("Vespera", 8));

    // Names match ignoring case; an existing value keeps its file.
    EXPECT_EQ(registry.SetString(key, "localservice", "-", 2), 0u);
    EXPECT_EQ(Read(base / "HKEY_CLASSES_ROOT/AppID/{GUID}/LocalService"), std::string("-", 2));
    EXPECT_FALSE(fs::exists(base / "HKEY_CLASSES_ROOT/AppID/{GUID}/localservice"));

    char data[16] = {};
    uint32_t size = sizeof data;
    // The size goes in as the buffer's capacity, 16, and comes back as the value's length, 2.
    EXPECT_EQ(registry.QueryValue(key, "LOCALSERVICE", data, size), 0u);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(std::string(data, size), std::string("-", 2));
    // Three bytes cannot hold the eight of the default value: the call fails, but still reports
    // the length needed. An empty name means the default value, as a null one does.
    size = 3;
    EXPECT_EQ(registry.QueryValue(key, "", data, size), kErrorMoreData);
    EXPECT_EQ(size, 8u);
    // Without a buffer the call only asks for the length, and that succeeds.
    size = 0;
    EXPECT_EQ(registry.QueryValue(key, "", nullptr, size), 0u);
    EXPECT_EQ(size, 8u);

    EXPECT_EQ(registry.DeleteValue(key, "LocalService"), 0u);
    EXPECT_EQ(registry.DeleteValue(key, "LocalService"), kErrorFileNotFound);
    key.Close();

    RegKey appId;
    ASSERT_EQ(registry.Open(appId, RegRoot::ClassesRoot, "appid", kKeyRead | kKeyWrite), 0u);
    EXPECT_EQ(registry.DeleteKey(appId, "{guid}"), 0u);  // a key with values, no subkeys
    EXPECT_FALSE(fs::exists(base / "HKEY_CLASSES_ROOT/AppID/{GUID}"));
    EXPECT_EQ(registry.DeleteKey(appId, "{GUID}"), kErrorFileNotFound);
    fs::create_directories(base / "HKEY_CLASSES_ROOT/AppID/Outer/Inner");
    // A key with subkeys is refused with 5 and not emptied recursively; deleting by a path removes
    // only its last key, so Outer outlives Inner.
    EXPECT_EQ(registry.DeleteKey(appId, "Outer"), kErrorAccessDenied);
    EXPECT_EQ(registry.DeleteKey(appId, "Outer\\Inner"), 0u);
    EXPECT_TRUE(fs::exists(base / "HKEY_CLASSES_ROOT/AppID/Outer"));
}

TEST_F(RegistryTree, AKeyOpenedForReadingTakesNoValue) {
    fs::create_directories(base / "HKEY_LOCAL_MACHINE/SYSTEM");
    RegKey key;
    ASSERT_EQ(registry.Open(key, RegRoot::LocalMachine, "SYSTEM", kKeyRead), 0u);
    // The directory itself is writable for the test, so the refusal has to come from the access
    // asked for when the key was opened.
    EXPECT_EQ(registry.SetString(key, "Description", "x", 2), kErrorAccessDenied);
    EXPECT_FALSE(fs::exists(base / "HKEY_LOCAL_MACHINE/SYSTEM/Description"));
}

TEST_F(RegistryTree, NamesThatWouldLeaveTheTreeAreRefusedNotFollowed) {
    fs::create_directories(base / "HKEY_CLASSES_ROOT/AppID");
    fs::create_directories(top / "outside");
    // The target exists and is a directory, so simply following the link would succeed; only a
    // deliberate check can refuse it.
    fs::create_directory_symlink(top / "outside", base / "HKEY_CLASSES_ROOT/Link");
    struct Case {
        const char* subkey;
        uint32_t code;
    };
    // Dot names are refused with either separator, and so are empty parts, from a doubled or a
    // leading backslash. Followed literally, "..\\..\\outside" would climb from the root's
    // directory to the tree, then to the test's own directory, and reach the neighbour.
    const Case keys[] = {
        {"..", kErrorBadPathname},          {".", kErrorBadPathname},
        {"AppID\\..", kErrorBadPathname},   {"..\\..\\outside", kErrorBadPathname},
        {"AppID/../..", kErrorBadPathname}, {"../outside", kErrorBadPathname},
        {"AppID\\\\x", kErrorBadPathname},  {"\\AppID", kErrorBadPathname},
        {"Link", kErrorAccessDenied},  // a symbolic link in the tree is not followed
    };
    for (const Case& c : keys) {
        SCOPED_TRACE(c.subkey);
        RegKey key;
        EXPECT_EQ(registry.Create(key, RegRoot::ClassesRoot, c.subkey, kKeyRead | kKeyWrite),
                  c.code);
        EXPECT_EQ(registry.Open(key, RegRoot::ClassesRoot, c.subkey, kKeyRead), c.code);
        EXPECT_FALSE(key.IsOpen());
    }
    RegKey appId;
    ASSERT_EQ(registry.Open(appId, RegRoot::ClassesRoot, "AppID", kKeyRead | kKeyWrite), 0u);
    // A value is a single file in its key's directory, so a name with a slash in it is refused
    // even when it would stay inside the tree, as a/b would.
    const char* values[] = {"../../outside/x", "..", ".", "a/b"};
    for (const char* name : values) {
        SCOPED_TRACE(name);
        char data[4];
        uint32_t size = sizeof data;
        EXPECT_EQ(registry.SetString(appId, name, "x", 2), kErrorBadPathname);
        EXPECT_EQ(registry.QueryValue(appId, name, data, size), kErrorBadPathname);
        EXPECT_EQ(registry.DeleteValue(appId, name), kErrorBadPathname);
    }
    EXPECT_EQ(registry.DeleteKey(appId, ".."), kErrorBadPathname);
    EXPECT_TRUE(fs::is_empty(top / "outside"));
    EXPECT_TRUE(fs::exists(base / "HKEY_CLASSES_ROOT/AppID"));
}

// Refused access needs a user the permissions bind: as root the check runs in a child that has
// become nobody. The child's exit status is the number of the first case that failed.
TEST_F(RegistryTree, KeysThePermissionsRefuseAnswer5) {
    fs::create_directories(base / "HKEY_LOCAL_MACHINE/SYSTEM/Sealed");
    fs::create_directories(base / "HKEY_LOCAL_MACHINE/SYSTEM/ReadOnly");
    // The modes are opened first and then narrowed for the two keys; the other way round, this
    // loop would undo the refusals.
    for (auto& entry : fs::recursive_directory_iterator(top)) chmod(entry.path().c_str(), 0755);
    // mkdtemp makes the directory for its owner alone, and the loop above does not visit it.
    // Without this the child could not reach the tree at all, and the cases expecting 0 would
    // fail.
    chmod(top.c_str(), 0755);
    chmod((base / "HKEY_LOCAL_MACHINE/SYSTEM/Sealed").c_str(), 0);
    // Can be listed and entered but not written, so the answer depends on the access asked for.
    chmod((base / "HKEY_LOCAL_MACHINE/SYSTEM/ReadOnly").c_str(), 0555);

    struct Case {
        const char* subkey;
        uint32_t access;
        uint32_t code;
    };
    const Case cases[] = {
        {"SYSTEM\\Sealed", kKeyRead, kErrorAccessDenied},
        {"SYSTEM\\Sealed", kKeyWrite, kErrorAccessDenied},
        {"SYSTEM\\ReadOnly", kKeyWrite, kErrorAccessDenied},
        {"SYSTEM\\ReadOnly", kKeyRead, 0},
        {"SYSTEM", kKeyRead, 0},
    };
    // Reports by return value, because a gtest failure recorded in the forked child would never
    // reach the parent. The index is raised by one to keep 0 for success.
    auto run = [&]() -> int {
        for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
            LinuxRegistry own;
            RegKey key;
            if (own.Open(key, RegRoot::LocalMachine, cases[i].subkey, cases[i].access) !=
                cases[i].code)
                return static_cast<int>(i) + 1;
        }
        return 0;
    };
    if (geteuid() != 0) {
        EXPECT_EQ(run(), 0);
        return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first: once the user is no longer root, setgid would be refused.
        // Status 100 lies outside the case numbers 1 to 5, so the parent can tell it from a failed
        // case.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        // _exit ends the child at once, so it neither returns into the test and runs TearDown on
        // the parent's tree nor runs exit handlers a second time.
        _exit(run());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to read, so that is ruled out first.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot become an unprivileged user here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the first failing case, counted from 1";
}
