// The process entry: the switch scan of the command line, the stepping of FindNextSwitch, the
// module's initialisation and the exit codes of a start without a switch.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

const std::string kAppIdKey = std::string("HKCR\\AppID\\") + kAppIdText;

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

enum class Outcome { Unregister, RegServer, Service, NoSwitch };

// What the entry did, as the fakes saw it.
Outcome Observed(FakePlatform& fake) {
    for (const auto& call : fake.com.calls)
        if (call == "UpdateRegistryFromResource 100 unregister") return Outcome::Unregister;
    for (const auto& call : fake.com.calls) {
        if (call.rfind("RegisterServer", 0) == 0)
            return fake.registry.HasValue(kAppIdKey, "LocalService") ? Outcome::Service
                                                                     : Outcome::RegServer;
    }
    return Outcome::NoSwitch;
}

}  // namespace

TEST(SwitchScan, ASwitchCountsOnlyAsTheWholeRestOfTheLine) {
    struct Case {
        const char* commandLine;
        Outcome expected;
    };
    const Case cases[] = {
        {"/opt/vespera/vespera -RegServer", Outcome::RegServer},
        {"/opt/vespera/vespera -RegServer ", Outcome::NoSwitch},  // trailing blank
        {"/opt/vespera/vespera /regserver", Outcome::RegServer},  // any case
        {"/opt/vespera/vespera -UNREGSERVER", Outcome::Unregister},
        {"/opt/vespera/vespera /Service", Outcome::Service},
        {"/opt/vespera/vespera -RegServer -Service", Outcome::Service},  // the last one counts
        {"/opt/vespera/vespera -Service -RegServer", Outcome::RegServer},
        {"/opt/vespera/vespera --Service", Outcome::Service},  // at the second '-'
        {"/opt/vespera/vespera -Services", Outcome::NoSwitch},
        {"/opt/vespera/vespera Service", Outcome::NoSwitch},  // no separator before it
        {"/opt/my-tools/a-b/vespera", Outcome::NoSwitch},     // separators in the program's path
        {"/opt/my-tools/vespera -x -RegServer", Outcome::RegServer},
        {"", Outcome::NoSwitch},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        fake.runtime.commandLine = c.commandLine;
        fake.com.onUpdateRegistry = [&fake](bool doRegister) {
            if (doRegister) fake.registry.AddKey(kAppIdKey);
        };
        ServiceModule module(fake.os);
        const int code = module.ProcessEntry();
        EXPECT_EQ(Observed(fake), c.expected) << '"' << c.commandLine << '"';
        // Nothing is registered in these cases, so a start without a switch ends with 2.
        if (c.expected == Outcome::NoSwitch)
            EXPECT_EQ(code, 2) << '"' << c.commandLine << '"';
        else
            EXPECT_EQ(code, 0) << '"' << c.commandLine << '"';
    }
}

TEST(SwitchScan, TriesTheNamesInOrderAtEveryCandidate) {
    FakePlatform fake;
    fake.runtime.commandLine = "/a-b -x";
    ServiceModule module(fake.os);
    module.ProcessEntry();
    std::vector<std::string> expected;
    for (const char* candidate : {"a-b -x", "b -x", "x"}) {
        for (const char* name :
             {"UnregServer", "RegServer", "Service", "Check", "Help", "h", "Version"})
            expected.push_back(std::string(candidate) + "|" + name);
    }
    EXPECT_EQ(fake.text.compared, expected);
}

TEST(SwitchScan, FindNextSwitchStepsWholeCharacters) {
    struct Case {
        const char* text;
        const char* separators;
        int expectedOffset;  // -1: none
    };
    // In the fake's double-byte charset 0x83 leads a character whose second byte here is '\\'.
    const Case cases[] = {
        {"abc-def", "-/", 4}, {"abc/def", "-/", 4},     {"abcdef", "-/", -1}, {"-", "-/", 1},
        {"", "-/", -1},       {"a\x83\\b\\c", "\\", 5},  // the second byte of a double-byte
                                                         // character is no separator
        {"a\\b", "\\", 2},    {"\x83", "-/", -1},        // a lone lead byte before the NUL
    };
    FakePlatform fake;
    ServiceModule module(fake.os);
    for (const Case& c : cases) {
        const char* found = module.FindNextSwitch(c.text, c.separators);
        const int offset = found == nullptr ? -1 : static_cast<int>(found - c.text);
        EXPECT_EQ(offset, c.expectedOffset) << c.text;
    }
    EXPECT_EQ(module.FindNextSwitch(nullptr, "-/"), nullptr);
}

TEST(Entry, InitialisesTheModuleBeforeAnythingElse) {
    FakePlatform fake;
    ServiceModule module(fake.os);
    module.runningAsService = false;
    module.statusHandle = 9;
    module.status.currentState = 4;
    module.tickTimerId = 3;
    module.ServiceModuleInit(kObjectMap, 1, kStringServiceName, LibraryIdGuid);
    EXPECT_EQ(fake.com.calls.at(0), "ModuleInit");
    EXPECT_EQ(fake.com.initMap, kObjectMap);
    EXPECT_EQ(std::memcmp(&fake.com.initLibraryId, &LibraryIdGuid, sizeof(Guid)), 0);
    EXPECT_EQ(module.objectMap, kObjectMap);
    EXPECT_TRUE(module.runningAsService);
    EXPECT_EQ(module.statusHandle, 0u);
    EXPECT_EQ(module.status.currentState, 1u);
    EXPECT_EQ(module.tickTimerId.load(), 0u);
}

TEST(Entry, ExitCodesAndRunsOfAStartWithoutSwitch) {
    struct Case {
        const char* name;
        bool appIdRoot, appIdRootDenied, appIdKey, appIdKeyDenied;
        size_t localServiceLength;  // 0: absent
        bool startedByServiceManager;
        int expectedCode;
        int expectedDispatcherCalls;
        bool expectedService;
    };
    const Case cases[] = {
        {"never registered", false, false, false, false, 0, false, 2, 0, true},
        {"AppID refused", true, true, false, false, 0, false, 5, 0, true},
        {"AppID key missing", true, false, false, false, 0, false, 2, 0, true},
        {"AppID key refused", true, false, true, true, 0, false, 5, 0, true},
        {"no LocalService: direct run", true, false, true, false, 0, true, 0, 0, false},
        {"LocalService longer than 260 bytes: direct run", true, false, true, false, 261, true, 0,
         0, false},
        {"LocalService of 260 bytes, service manager: service run", true, false, true, false, 260,
         true, 0, 1, true},
        {"LocalService, not from the service manager: direct run", true, false, true, false, 8,
         false, 0, 1, false},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        if (c.appIdRoot) fake.registry.AddKey("HKCR\\AppID");
        if (c.appIdRootDenied) fake.registry.denied.insert("hkcr\\appid");
        if (c.appIdKey) fake.registry.AddKey(kAppIdKey);
        if (c.appIdKeyDenied) fake.registry.denied.insert(Lower(kAppIdKey));
        if (c.localServiceLength > 0)
            fake.registry.SetValue(kAppIdKey, "LocalService",
                                   std::string(c.localServiceLength, 'V'));
        fake.dispatcher.startedByServiceManager = c.startedByServiceManager;
        fake.dispatcher.handlerResult = 0;  // a service run ends at once: the handler is refused
        ServiceModule module(fake.os);
        EXPECT_EQ(module.ProcessEntry(), c.expectedCode) << c.name;
        EXPECT_EQ(fake.dispatcher.dispatcherCalls, c.expectedDispatcherCalls) << c.name;
        EXPECT_EQ(module.runningAsService, c.expectedService) << c.name;
        EXPECT_EQ(fake.registry.OpenHandles(), 0u) << c.name;
    }
}

// Every file of the program is named from its path: a path without room for those names is
// refused before any switch or run, with a message and ERROR_FILENAME_EXCED_RANGE.
TEST(Entry, AnOwnPathWithoutRoomForItsNamesRunsNothing) {
    struct Case {
        size_t length;  // of the executable's path
        const char* commandTail;
        bool refused;
    };
    const size_t size = static_cast<size_t>(kPathSize);
    const Case cases[] = {
        {size - 5, "", false},  // with ".ini" and the NUL it just fits
        {size - 4, "", true},   // no room for ".ini"
        {size - 1, " -Service", true},
        {size + 100, " -UnregServer", true},  // the platform gives no path at all
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        fake.registry.AddKey("HKCR\\AppID");
        fake.registry.AddKey(kAppIdKey);
        fake.runtime.modulePath = "/" + std::string(c.length - 1, 'v');
        fake.runtime.commandLine = std::string("vespera") + c.commandTail;
        fake.dispatcher.startedByServiceManager = false;
        fake.messages.timerId = 0;  // a run that starts ends at once: no tick, the queue is empty
        ServiceModule module(fake.os);
        const int code = module.ProcessEntry();
        if (!c.refused) {
            EXPECT_EQ(code, 0) << c.length;
            EXPECT_TRUE(fake.console.err.empty()) << c.length;
            continue;
        }
        EXPECT_EQ(code, static_cast<int>(kErrorFilenameExcedRange)) << c.length;
        const std::string text = FakeStrings::Row(kStringPathTooLong);
        EXPECT_EQ(fake.console.err, "Vespera: " + text + "\n") << c.length;
        ASSERT_EQ(fake.eventLog.entries.size(), 1u) << c.length;
        EXPECT_EQ(fake.eventLog.entries[0].text, FakeStrings::Row(kStringPathTooLong)) << c.length;
        EXPECT_EQ(fake.com.calls, std::vector<std::string>{"ModuleInit"}) << c.length;
        EXPECT_EQ(fake.dispatcher.dispatcherCalls, 0) << c.length;
        EXPECT_EQ(fake.runtime.instanceLockCalls, 0) << c.length;
        EXPECT_EQ(fake.files.opens, 0) << c.length;
        EXPECT_TRUE(fake.services.calls.empty()) << c.length;
    }
}
