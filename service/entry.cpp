// The process entry: the module's initialisation, the one switch of the command line, and the
// choice between a service run and a direct run from the AppID registration.
#include <cstdio>
#include <cstring>

#include "service/service_module.h"

namespace {

constexpr char kAppIdRoot[] = "AppID";
constexpr char kLocalServiceValue[] = "LocalService";
constexpr uint32_t kLocalServiceSize = 260;
// The longest name made from the executable's path: ".ini", ".log" or ".bak" in place of its
// extension, or after a file name that has none.
constexpr size_t kLongestSuffix = 4;
// ERROR_NO_UNICODE_TRANSLATION: a character with no form in the target code page.
constexpr uint32_t kErrorNoUnicodeTranslation = 1113;

// Every switch the program answers, by the name after its prefix, matched in any case.
struct KnownSwitch {
    const char* name;
    CommandSwitch which;
};
constexpr KnownSwitch kKnownSwitches[] = {
    {"UnregServer", CommandSwitch::UnregServer},
    {"RegServer", CommandSwitch::RegServer},
    {"Service", CommandSwitch::Service},
    {"Check", CommandSwitch::Check},
    {"Help", CommandSwitch::Help},
    {"h", CommandSwitch::Help},
    {"?", CommandSwitch::Help},
    {"Version", CommandSwitch::Version},
};

// The name of a switch written "-name", "/name" or "--name"; nullptr for anything else.
const char* SwitchName(const char* argument) {
    if (argument[0] == '-' && argument[1] == '-') return argument + 2;
    if (argument[0] == '-' || argument[0] == '/') return argument + 1;
    return nullptr;
}

}  // namespace

void ServiceModule::ServiceModuleInit(const ObjectMapEntry* map, Handle instance,
                                      uint32_t serviceNameId, const Guid& library) {
    objectMap = map;
    libraryId = library;
    os.com.ModuleInit(comModule, map, instance, library);
    runningAsService = true;
    os.strings.LoadString(instance, serviceNameId, serviceName, sizeof serviceName);
    LoadScheduleTexts(instance);
    tickTimerId = 0;
    logFile.reset();
    statusHandle = 0;
    status = ServiceStatus{};
}

// Only the arguments after the program's own name count, so the executable's name is never
// taken for a switch, whatever it is.
CommandSwitch ServiceModule::ReadCommandSwitch(uint32_t& count, const char*& first) {
    const char* arguments[1] = {nullptr};
    count = os.runtime.GetArguments(arguments, 1);
    first = count > 0 ? arguments[0] : nullptr;
    if (count == 0) return CommandSwitch::None;
    if (count > 1) return CommandSwitch::Unknown;
    const char* name = SwitchName(first);
    if (name == nullptr) return CommandSwitch::Unknown;
    for (const KnownSwitch& known : kKnownSwitches)
        if (os.text.CompareIgnoreCase(name, known.name) == 0) return known.which;
    return CommandSwitch::Unknown;
}

void ServiceModule::StartDispatch() {
    if (runningAsService) {
        // Returns only after the service has stopped; fails at once outside the service manager.
        if (!os.dispatcher.StartDispatcher(serviceName, ServiceMainCallback))
            runningAsService = false;
    }
    if (!runningAsService) {
        // A stop request ends a direct run through the loop's tear-down too. The loop thread is
        // known before the requests are caught, so that an early one still reaches it.
        loopThreadId = os.runtime.GetCurrentThreadId();
        os.console.CatchStopRequests(DirectRunStopCallback);
        RunScheduler();
        os.console.StopRequestsServed();
    }
}

// The settings file, the log and the service entry are all named from the executable's path. A
// path that does not fit its buffer, or leaves no room for the names made from it, would be cut
// and name another file: it is refused before anything reads, writes or registers.
bool ServiceModule::OwnPathFits() {
    char path[kPathSize];
    const uint32_t length = os.runtime.GetModuleFileName(path, sizeof path);
    return length != 0 && length + kLongestSuffix < sizeof path;
}

void ServiceModule::RefuseOwnPath(uint32_t textId) {
    char text[kServiceNameSize];
    os.strings.LoadString(os.instance, textId, text, sizeof text);
    char line[kServiceNameSize * 2 + 4];
    std::snprintf(line, sizeof line, "%s: %s\n", serviceName, text);
    os.console.WriteErr(line);
    WriteEventLog("%s", text);
}

int ServiceModule::ProcessEntry() {
    theModule = this;
    ServiceModuleInit(kObjectMap, os.instance, kStringServiceName, LibraryIdGuid);
    // A path that the narrow calls cannot name would find no settings file (the defaults would
    // run) and register a service that the manager cannot start: refused before anything else.
    if (!os.runtime.OwnPathInCharset()) {
        RefuseOwnPath(kStringPathNotInCharset);
        return static_cast<int>(kErrorNoUnicodeTranslation);
    }
    if (!OwnPathFits()) {
        RefuseOwnPath();
        return static_cast<int>(kErrorFilenameExcedRange);
    }

    // The line is one known switch or nothing (what the service manager passes). Anything else
    // is refused before anything runs, registered or not, so a typo never starts the scheduler.
    uint32_t count = 0;
    const char* first = nullptr;
    switch (ReadCommandSwitch(count, first)) {
    case CommandSwitch::None: break;
    case CommandSwitch::Unknown: return RefuseCommandLine(count, first);
    case CommandSwitch::UnregServer: return UnregisterModule();
    case CommandSwitch::RegServer: return RegisterModule(true, false);
    case CommandSwitch::Service: return RegisterModule(true, true);
    case CommandSwitch::Check: return RunCheckCommand();
    case CommandSwitch::Help: PrintUsage(); return 0;
    case CommandSwitch::Version: PrintVersion(); return 0;
    }

    // Both keys stay open for the whole run and are closed by the holders, innermost first.
    RegKey appIds, appId;
    uint32_t error = os.registry.Open(appIds, RegRoot::ClassesRoot, kAppIdRoot, kKeyRead);
    if (error != kErrorSuccess) return static_cast<int>(error);
    error = os.registry.Open(appId, appIds, kAppIdText, kKeyRead);
    if (error != kErrorSuccess) return static_cast<int>(error);

    char localService[kLocalServiceSize];
    uint32_t size = sizeof localService;
    runningAsService = os.registry.QueryValue(appId, kLocalServiceValue, localService, size) == 0;

    StartDispatch();
    const int result = static_cast<int>(status.win32ExitCode);
    appId.Close();
    appIds.Close();
    return result;
}
