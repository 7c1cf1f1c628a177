// Win32ServiceDispatcher: the service manager calls back through plain functions of its own
// calling convention; these forward to the functions the core handed in.
#include "platform/win32/service_dispatcher.h"

#include "platform/win32/windows_api.h"

namespace {
// Set before the dispatcher starts and before the handler is registered; only read afterwards.
ServiceMainFunction serviceMainTarget = nullptr;
ServiceHandlerFunction handlerTarget = nullptr;

void WINAPI ServiceMainThunk(DWORD argc, LPSTR* argv) { serviceMainTarget(argc, argv); }

void WINAPI HandlerThunk(DWORD control) { handlerTarget(control); }
}  // namespace

bool Win32ServiceDispatcher::StartDispatcher(const char* serviceName, ServiceMainFunction serviceMain) {
    serviceMainTarget = serviceMain;
    SERVICE_TABLE_ENTRYA table[] = {
        {const_cast<char*>(serviceName), ServiceMainThunk},
        {nullptr, nullptr},
    };
    return ::StartServiceCtrlDispatcherA(table) != FALSE;
}

Handle Win32ServiceDispatcher::RegisterHandler(const char* serviceName, ServiceHandlerFunction handler) {
    handlerTarget = handler;
    return reinterpret_cast<Handle>(::RegisterServiceCtrlHandlerA(serviceName, HandlerThunk));
}

bool Win32ServiceDispatcher::SetStatus(Handle statusHandle, const ServiceStatus& status) {
    SERVICE_STATUS record = {status.serviceType,   status.currentState,
                             status.controlsAccepted, status.win32ExitCode,
                             status.serviceSpecificExitCode, status.checkPoint,
                             status.waitHint};
    return ::SetServiceStatus(reinterpret_cast<SERVICE_STATUS_HANDLE>(statusHandle), &record) != FALSE;
}
