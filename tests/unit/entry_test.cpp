// The process entry: the one switch of the command line, the module's initialisation and the
// exit codes of a start without a switch.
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

enum class Outcome { Unregister, RegServer, Service, Check, Help, Version, Run, Refused };

const char* Name(Outcome outcome) {
    switch (outcome) {
    case Outcome::Unregister: return "UnregServer";
    case Outcome::RegServer: return "RegServer";
    case Outcome::Service: return "Service";
    case Outcome::Check: return "Check";
    case Outcome::Help: return "Help";
    case Outcome::Version: return "Version";
    case Outcome::Run: return "run";
    case Outcome::Refused: return "refused";
    }
    return "?";
}

// What the entry did, as the fakes saw it.
Outcome Observed(FakePlatform& fake) {
    for (const auto& call : fake.com.calls)
        if (call == "UpdateRegistryFromResource 100 unregister") return Outcome::Unregister;
    for (const auto& call : fake.com.calls) {
        if (call.rfind("RegisterServer", 0) == 0)
            return fake.registry.HasValue(kAppIdKey, "LocalService") ? Outcome::Service
                                                                     : Outcome::RegServer;
    }
    if (fake.console.out.rfind("Settings file ", 0) == 0) return Outcome::Check;
    if (fake.console.out.rfind("Usage: vespera ", 0) == 0) return Outcome::Help;
    if (fake.console.out.rfind("Vespera 1.", 0) == 0) return Outcome::Version;
    if (fake.console.err.find("Usage: vespera ") != std::string::npos) return Outcome::Refused;
    return Outcome::Run;
}

// The registration that a start without a switch finds: none, or the AppID key with
// "LocalService", as -Service and the package leave it.
void Register(FakePlatform& fake) {
    fake.registry.AddKey(kAppIdKey);
    fake.registry.SetValue(kAppIdKey, "LocalService", "Vespera");
}

struct Run {
    Outcome outcome;
    int code;
};

Run Start(const std::vector<std::string>& arguments, bool registered, FakePlatform& fake) {
    fake.runtime.arguments = arguments;
    fake.runtime.argumentsSet = true;
    if (registered) Register(fake);
    fake.com.onUpdateRegistry = [&fake](bool doRegister) {
        if (doRegister) fake.registry.AddKey(kAppIdKey);
    };
    fake.dispatcher.startedByServiceManager = false;
    fake.messages.timerId = 0;  // a run that starts ends at once: no tick, the queue is empty
    ServiceModule module(fake.os);
    const int code = module.ProcessEntry();
    return {Observed(fake), code};
}

// The model of the rule: one argument, "-", "/" or "--" and a known name in any ASCII case.
Outcome Expected(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return Outcome::Run;
    if (arguments.size() > 1) return Outcome::Refused;
    const std::string& a = arguments[0];
    std::string name;
    if (a.rfind("--", 0) == 0)
        name = a.substr(2);
    else if (!a.empty() && (a[0] == '-' || a[0] == '/'))
        name = a.substr(1);
    else
        return Outcome::Refused;
    name = Lower(name);
    if (name == "unregserver") return Outcome::Unregister;
    if (name == "regserver") return Outcome::RegServer;
    if (name == "service") return Outcome::Service;
    if (name == "check") return Outcome::Check;
    if (name == "help" || name == "h" || name == "?") return Outcome::Help;
    if (name == "version") return Outcome::Version;
    return Outcome::Refused;
}

// A refused line starts nothing: no registration, no registry read, no settings read, no run.
void ExpectNothingStarted(FakePlatform& fake, const std::string& label) {
    EXPECT_EQ(fake.com.calls, std::vector<std::string>{"ModuleInit"}) << label;
    EXPECT_EQ(fake.dispatcher.dispatcherCalls, 0) << label;
    EXPECT_EQ(fake.runtime.instanceLockCalls, 0) << label;
    EXPECT_TRUE(fake.profile.keysRead.empty()) << label;
    EXPECT_TRUE(fake.messages.timersSet.empty()) << label;
    EXPECT_EQ(fake.files.opens, 0) << label;
    EXPECT_TRUE(fake.services.calls.empty()) << label;
    EXPECT_TRUE(fake.console.out.empty()) << label;
    EXPECT_EQ(fake.registry.OpenHandles(), 0u) << label;
}

std::string Label(const std::vector<std::string>& arguments, bool registered) {
    std::string label = registered ? "registered:" : "unregistered:";
    for (const std::string& a : arguments) label += " [" + a + "]";
    return label;
}

void ExpectRule(const std::vector<std::string>& arguments) {
    for (bool registered : {false, true}) {
        FakePlatform fake;
        const std::string label = Label(arguments, registered);
        const Run run = Start(arguments, registered, fake);
        const Outcome expected = Expected(arguments);
        EXPECT_EQ(Name(run.outcome), std::string(Name(expected))) << label;
        if (expected != Outcome::Refused) continue;
        EXPECT_EQ(run.code, static_cast<int>(kErrorBadArguments)) << label;
        // Why first, then the usage.
        EXPECT_EQ(fake.console.err.rfind("Vespera: ", 0), 0u) << label;
        ExpectNothingStarted(fake, label);
    }
}

}  // namespace

// The command line is one known switch or nothing; every other line is refused, registered or
// not, with why and the usage on standard error and ERROR_BAD_ARGUMENTS, and starts nothing.
TEST(CommandLine, OneKnownSwitchOrNothing) {
    // clang-format off
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-RegServer"}, {"/regserver"}, {"-UNREGSERVER"}, {"/Service"}, {"--Service"},
        {"-Check"}, {"/check"}, {"--check"}, {"--CHECK"}, {"-cHeCk"},
        {"--help"}, {"-Help"}, {"-h"}, {"/H"}, {"-?"}, {"/?"}, {"--version"}, {"-Version"},
        // Refused.
        {"-Chek"}, {"-check", "/tmp/x.ini"}, {"--check", "--verbose"}, {"-v"}, {"--"},
        {"--help", "me"}, {"-"}, {"/"}, {""}, {" "}, {"check"}, {"Service"}, {"-RegServer "},
        {" -RegServer"}, {"-Services"}, {"-RegServer", "-Service"}, {"-Service", "-RegServer"},
        {"---check"}, {"-/check"}, {"//check"}, {"-check\n"}, {"-check=1"}, {"-x", "-RegServer"},
        {"-Check", ""}, {"", "-Check"}, {"-\x83\x5c"},
    };
    // clang-format on
    for (const auto& arguments : cases) ExpectRule(arguments);
}

// The same rule over generated lines: arguments made of the switch names, their prefixes, cut
// and grown names, case changes and stray characters, one to three of them.
TEST(CommandLine, GeneratedLinesFollowTheRule) {
    const char* const names[] = {"UnregServer", "RegServer", "Service", "Check", "Help",
                                 "h",           "?",         "Version", "",      "x"};
    const char* const prefixes[] = {"-", "/", "--", "", "---", "\\", "-/"};
    const char* const tails[] = {"", "", "", " ", "s", "\t", "=1", "\xe3\x81\x82"};
    uint32_t seed = 20261224;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int i = 0; i < 600; ++i) {
        std::vector<std::string> arguments;
        const uint32_t count = next(8) == 0 ? 2 + next(2) : 1;
        for (uint32_t k = 0; k < count; ++k) {
            std::string name = names[next(10)];
            for (char& c : name) {
                if (next(3) == 0) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            if (!name.empty() && next(10) == 0) name.pop_back();
            arguments.push_back(prefixes[next(7)] + name + tails[next(8)]);
        }
        ExpectRule(arguments);
    }
}

// The program's own name is never a switch: an executable named like one runs as without switches
// (here never registered: 2), and separators in its path are harmless. The Windows command line is
// split as the C runtime splits it, so a quoted pair of words is one argument.
TEST(CommandLine, TheProgramNameIsNeverASwitch) {
    struct Case {
        const char* commandLine;
        Outcome expected;
    };
    const Case cases[] = {
        {"/usr/local/bin/check", Outcome::Run},
        {"/opt/vespera/-Check", Outcome::Run},
        {"h", Outcome::Run},
        {"C:\\tools\\h.exe", Outcome::Run},
        {"\"C:\\Program Files\\Vespera\\-Service\"", Outcome::Run},
        {"/opt/my-tools/a-b/vespera", Outcome::Run},
        {"\"C:\\Program Files\\Vespera\\vespera.exe\" -Service", Outcome::Service},
        {"vespera.exe \"-check /tmp/x.ini\"", Outcome::Refused},
        {"vespera.exe -check /tmp/x.ini", Outcome::Refused},
        {"vespera.exe \"-check\"", Outcome::Check},
        {"vespera.exe   -check   ", Outcome::Check},
        {"vespera.exe -check \"\"", Outcome::Refused},
        {"/opt/my-tools/vespera -x -RegServer", Outcome::Refused},
        {"", Outcome::Run},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        fake.runtime.commandLine = c.commandLine;
        fake.com.onUpdateRegistry = [&fake](bool doRegister) {
            if (doRegister) fake.registry.AddKey(kAppIdKey);
        };
        ServiceModule module(fake.os);
        const int code = module.ProcessEntry();
        EXPECT_EQ(Name(Observed(fake)), std::string(Name(c.expected))) << c.commandLine;
        if (c.expected == Outcome::Run) {
            EXPECT_EQ(code, 2) << c.commandLine;
        }
    }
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
