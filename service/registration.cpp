// Registration and unregistration of the server: the AppID entries through the registrar script,
// the service's "LocalService" and "ServiceParameters" values, the service entry and the type
// library. COM is initialised only for the duration of each operation.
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

}  // namespace

int32_t ServiceModule::RegisterModule(bool regTypeLib, bool asService) {
    const int32_t initialised = os.com.CoInitialize();
    if (initialised < 0) return initialised;

    // A new registration starts from no service entry. An entry that stays (its message shown)
    // would still start whatever it named before, so the registration reports the failure.
    serviceManagerError = 0;
    int32_t failure = RemoveService() ? 0 : ManagerFailure(serviceManagerError);
    os.com.UpdateRegistryFromResource(comModule, kRegistrarScriptId, true);

    RegKey appIds, appId;  // closed on every return, the AppID key first
    uint32_t error = os.registry.Open(appIds, RegRoot::ClassesRoot, kAppIdRoot, kKeyWrite);
    if (error != kErrorSuccess) {
        os.com.CoUninitialize();
        return static_cast<int32_t>(error);
    }
    error = os.registry.Open(appId, appIds, kAppIdText, kKeyWrite);
    if (error != kErrorSuccess) {
        os.com.CoUninitialize();
        return static_cast<int32_t>(error);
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

int32_t ServiceModule::UnregisterModule() {
    const int32_t initialised = os.com.CoInitialize();
    if (initialised < 0) return initialised;
    os.com.UpdateRegistryFromResource(comModule, kRegistrarScriptId, false);
    RemoveService();
    os.eventLog.RemoveSource(serviceName);
    os.com.UnregisterServer(comModule);
    os.com.CoUninitialize();
    return 0;
}
