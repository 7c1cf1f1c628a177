// The process entry: the module's initialisation, the registration switches of the command line,
// and the choice between a service run and a direct run from the AppID registration.
#include <cstdio>
#include <cstring>

#include "service/service_module.h"

namespace {

constexpr char kSwitchSeparators[] = "-/";
constexpr char kAppIdRoot[] = "AppID";
constexpr char kLocalServiceValue[] = "LocalService";
constexpr uint32_t kLocalServiceSize = 260;
// The longest name made from the executable's path: ".ini", ".log" or ".bak" in place of its
// extension, or after a file name that has none.
constexpr size_t kLongestSuffix = 4;
// ERROR_NO_UNICODE_TRANSLATION: a character with no form in the target code page.
constexpr uint32_t kErrorNoUnicodeTranslation = 1113;

// "help" after one or two dashes or a slash, "h" and "?".
bool IsHelpSwitch(Text& text, const char* candidate) {
    return text.CompareIgnoreCase(candidate, "Help") == 0 ||
           text.CompareIgnoreCase(candidate, "h") == 0 || std::strcmp(candidate, "?") == 0;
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

// Steps whole characters of the platform's charset; only a character's first byte is compared
// with the separators, so a double-byte character never counts as one.
const char* ServiceModule::FindNextSwitch(const char* text, const char* separators) {
    if (text == nullptr) return nullptr;
    const char* position = text;
    while (*position != '\0') {
        for (const char* separator = separators; *separator != '\0';
             separator = os.text.CharNext(separator)) {
            if (*position == *separator) return os.text.CharNext(position);
        }
        position = os.text.CharNext(position);
        if (position == nullptr) return nullptr;
    }
    return nullptr;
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
    const char* commandLine = os.runtime.GetCommandLine();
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

    // A switch counts only as the whole rest of the line: the last thing on it, in any case.
    for (const char* candidate = FindNextSwitch(commandLine, kSwitchSeparators);
         candidate != nullptr; candidate = FindNextSwitch(candidate, kSwitchSeparators)) {
        if (os.text.CompareIgnoreCase(candidate, "UnregServer") == 0) return UnregisterModule();
        if (os.text.CompareIgnoreCase(candidate, "RegServer") == 0)
            return RegisterModule(true, false);
        if (os.text.CompareIgnoreCase(candidate, "Service") == 0) return RegisterModule(true, true);
        if (os.text.CompareIgnoreCase(candidate, "Check") == 0) return RunCheckCommand();
        if (IsHelpSwitch(os.text, candidate)) {
            PrintUsage();
            return 0;
        }
        if (os.text.CompareIgnoreCase(candidate, "Version") == 0) {
            PrintVersion();
            return 0;
        }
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
