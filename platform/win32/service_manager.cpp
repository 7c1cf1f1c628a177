// Win32ServiceManager: the local machine's active service database.
#include "platform/win32/service_manager.h"

#include "platform/win32/windows_api.h"

namespace {
// Sc and Of convert between the neutral Handle and SC_HANDLE without touching the value, so a null
// SC_HANDLE from a failed call comes out as a zero Handle.
SC_HANDLE Sc(Handle handle) { return reinterpret_cast<SC_HANDLE>(handle); }
Handle Of(SC_HANDLE handle) { return reinterpret_cast<Handle>(handle); }
}  // namespace

Handle Win32ServiceManager::OpenManager(uint32_t access) {
    return Of(::OpenSCManagerA(nullptr, nullptr, access));
}

Handle Win32ServiceManager::OpenService(Handle manager, const char* name, uint32_t access) {
    return Of(::OpenServiceA(Sc(manager), name, access));
}

// The dependencies pointer goes through unchanged, so it must have the API's form: names separated
// by nulls with an extra null at the end, as in "A\0B\0\0".
Handle Win32ServiceManager::CreateService(Handle manager, const ServiceEntry& entry) {
    // No load order group, no tag, no account (the local system account), no password.
    return Of(::CreateServiceA(Sc(manager), entry.name, entry.displayName, entry.access,
                               entry.serviceType, entry.startType, entry.errorControl,
                               entry.binaryPath, nullptr, nullptr, entry.dependencies, nullptr,
                               nullptr));
}

// A true result means the control was delivered, not that the service has finished acting on it:
// after a stop, currentState may still be stop-pending.
bool Win32ServiceManager::ControlService(Handle service, uint32_t control, ServiceStatus& status) {
    // Zeroed first because some failures leave the record unfilled; status is overwritten either
    // way and then reads as zeros.
    SERVICE_STATUS reported = {};
    BOOL sent = ::ControlService(Sc(service), control, &reported);
    status.serviceType = reported.dwServiceType;
    status.currentState = reported.dwCurrentState;
    status.controlsAccepted = reported.dwControlsAccepted;
    status.win32ExitCode = reported.dwWin32ExitCode;
    status.serviceSpecificExitCode = reported.dwServiceSpecificExitCode;
    status.checkPoint = reported.dwCheckPoint;
    status.waitHint = reported.dwWaitHint;
    return sent != FALSE;
}

// The service is only marked for deletion; its entry goes once it has stopped and every open
// handle to it is closed.
bool Win32ServiceManager::DeleteService(Handle service) {
    return ::DeleteService(Sc(service)) != FALSE;
}

void Win32ServiceManager::CloseServiceHandle(Handle handle) { ::CloseServiceHandle(Sc(handle)); }

// Read this straight after the failed call, since a later API call, even a closing one, may
// replace the thread's error code.
uint32_t Win32ServiceManager::LastError() { return ::GetLastError(); }
