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

}  // namespace

int32_t ServiceModule::RegisterModule(bool regTypeLib, bool asService) {
    const int32_t initialised = os.com.CoInitialize();
    if (initialised < 0) return initialised;

    RemoveService();  // a new registration starts from no service entry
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
        os.registry.SetString(appId, kLocalServiceValue, serviceName, TextLength(serviceName));
        os.registry.SetString(appId, kServiceParametersValue, kServiceParameters,
                              TextLength(kServiceParameters));
        InstallService();
    }
    // Event-log entries name their source; its registration lets the Event Viewer show them.
    os.eventLog.InstallSource(serviceName);
    int32_t result = os.com.RegisterServer(comModule, regTypeLib);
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
