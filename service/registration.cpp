// Registration and unregistration of the server: the AppID entries through the registrar script,
// the service's "LocalService" and "ServiceParameters" values, the service entry and the type
// library. COM is initialised only for the duration of each operation.
#include <cstdio>
#include <cstring>

#include "service/service_module.h"

namespace {

constexpr char kAppIdRoot[] = "AppID";
constexpr char kLocalServiceValue[] = "LocalService";
constexpr char kServiceParametersValue[] = "ServiceParameters";
constexpr char kServiceParameters[] = "-Service";

// HRESULT_FROM_WIN32(ERROR_SERVICE_MARKED_FOR_DELETE): -Service could not create its entry.
constexpr int32_t kMarkedForDeleteResult =
    static_cast<int32_t>(0x80070000u | kErrorServiceMarkedForDelete);

uint32_t TextLength(const char* text) { return static_cast<uint32_t>(std::strlen(text)) + 1; }

// A failure of the service manager as an exit code: its error, or 1 when it gave none.
int32_t ManagerFailure(uint32_t error) { return error != 0 ? static_cast<int32_t>(error) : 1; }

// An HRESULT made from a Win32 error code, as that code, so that the exit code reads as the
// registry's own (5 for access denied); any other result as it is.
int32_t AsWin32Code(int32_t result) {
    const uint32_t bits = static_cast<uint32_t>(result);
    return (bits & 0xFFFF0000u) == 0x80070000u ? static_cast<int32_t>(bits & 0xFFFFu) : result;
}

// The messages of a registration or unregistration that failed: one for a refusal of rights,
// one with the error code for any other failure.
constexpr uint32_t kStringRegisterDenied = 700;
constexpr uint32_t kStringRegisterFailed = 701;
constexpr uint32_t kStringUnregisterDenied = 702;
constexpr uint32_t kStringUnregisterFailed = 703;

}  // namespace

int32_t ServiceModule::RegisterModule(bool regTypeLib, bool asService) {
    const int32_t initialised = os.com.CoInitialize();
    if (initialised < 0) return initialised;

    // A new registration starts from no service entry. An entry that stays (its message shown)
    // would still start whatever it named before, so the registration reports the failure.
    serviceManagerError = 0;
    int32_t failure = RemoveService() ? 0 : ManagerFailure(serviceManagerError);
    const int32_t registrar =
        AsWin32Code(os.com.UpdateRegistryFromResource(comModule, kRegistrarScriptId, true));

    // Without the AppID key nothing is registered. When the registrar could not write it, its
    // error says why (5 without the rights), not the key's absence that follows from it.
    RegKey appIds, appId;  // closed on every return, the AppID key first
    uint32_t error = os.registry.Open(appIds, RegRoot::ClassesRoot, kAppIdRoot, kKeyWrite);
    if (error == kErrorSuccess) error = os.registry.Open(appId, appIds, kAppIdText, kKeyWrite);
    if (error != kErrorSuccess) {
        os.com.CoUninitialize();
        const int32_t result =
            error == kErrorFileNotFound && registrar > 0 ? registrar : static_cast<int32_t>(error);
        ShowFailure(kStringRegisterDenied, kStringRegisterFailed, result);
        return result;
    }

    os.registry.DeleteValue(appId, kLocalServiceValue);
    if (asService) {
        const uint32_t written =
            os.registry.SetString(appId, kLocalServiceValue, serviceName, TextLength(serviceName));
        const uint32_t parameters = os.registry.SetString(
            appId, kServiceParametersValue, kServiceParameters, TextLength(kServiceParameters));
        if (failure == 0 && written != kErrorSuccess) failure = static_cast<int32_t>(written);
        if (failure == 0 && parameters != kErrorSuccess) failure = static_cast<int32_t>(parameters);
        if (!InstallService() && failure == 0) failure = ManagerFailure(serviceManagerError);
    }
    // Event-log entries name their source; its registration lets the Event Viewer show them.
    os.eventLog.InstallSource(serviceName);
    // The first failure of the service entry or its values is the result; else the server's.
    int32_t result = os.com.RegisterServer(comModule, regTypeLib);
    if (failure != 0) result = failure;
    if (serviceMarkedForDelete) result = kMarkedForDeleteResult;  // no entry could be created
    os.com.CoUninitialize();
    appId.Close();
    appIds.Close();
    return result;
}

// Every step runs whatever the others did. Entries that were never there are no failure; an entry
// that stays is: the result is the first failure (the registrar's, the service entry's, the type
// library's), said in a message, and 0 only when nothing of the registration is left.
int32_t ServiceModule::UnregisterModule() {
    const int32_t initialised = os.com.CoInitialize();
    if (initialised < 0) return initialised;
    const int32_t registrar =
        AsWin32Code(os.com.UpdateRegistryFromResource(comModule, kRegistrarScriptId, false));
    serviceManagerError = 0;
    // The service manager's failure has a message of its own.
    const int32_t service = RemoveService() ? 0 : ManagerFailure(serviceManagerError);
    os.eventLog.RemoveSource(serviceName);
    const int32_t server = AsWin32Code(os.com.UnregisterServer(comModule));
    os.com.CoUninitialize();
    const int32_t registry = registrar != 0 ? registrar : server;
    if (registry != 0) ShowFailure(kStringUnregisterDenied, kStringUnregisterFailed, registry);
    return registrar != 0 ? registrar : service != 0 ? service : server;
}

void ServiceModule::ShowFailure(uint32_t deniedId, uint32_t failedId, int32_t code) {
    if (code == static_cast<int32_t>(kErrorAccessDenied)) {
        ShowMessage(deniedId);
        return;
    }
    // A Win32 code in decimal, an HRESULT as its eight hexadecimal digits.
    char number[16];
    if (code < 0)
        std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(code));
    else
        std::snprintf(number, sizeof number, "%d", static_cast<int>(code));
    char format[kServiceNameSize];
    os.strings.LoadString(os.instance, failedId, format, sizeof format);
    char text[kServiceNameSize + 16];
    std::snprintf(text, sizeof text, format, number);
    os.dialogs.MessageBox(text, serviceName, 0);
}
