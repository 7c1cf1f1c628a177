// Win32ServiceDispatcher: the service manager calls back through plain functions of its own
// calling convention; these forward to the functions the core handed in.
#include "platform/win32/service_dispatcher.h"

#include "platform/win32/windows_api.h"

namespace {
// Set before the dispatcher starts and before the handler is registered; only read afterwards.
ServiceMainFunction serviceMainTarget = nullptr;
ServiceHandlerFunction handlerTarget = nullptr;
// Signalled when the service's main routine has returned on the service thread.
HANDLE serviceMainDone = nullptr;

// How long the dispatcher's return waits for the service thread: its last steps after the
// stopped report are one event-log entry; a hung event log must not hold the process forever.
constexpr DWORD kServiceThreadWaitMs = 10000;

void WINAPI ServiceMainThunk(DWORD argc, LPSTR* argv) {
    serviceMainTarget(argc, argv);
    ::SetEvent(serviceMainDone);
}

void WINAPI HandlerThunk(DWORD control) { handlerTarget(control); }
}  // namespace

bool Win32ServiceDispatcher::StartDispatcher(const char* serviceName,
                                             ServiceMainFunction serviceMain) {
    serviceMainTarget = serviceMain;
    SERVICE_TABLE_ENTRYA table[] = {
        {const_cast<char*>(serviceName), ServiceMainThunk},
        {nullptr, nullptr},
    };
    serviceMainDone = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);  // manual reset, not signalled
    const bool dispatched = ::StartServiceCtrlDispatcherA(table) != FALSE;
    // StartServiceCtrlDispatcher returns as soon as the service has reported SERVICE_STOPPED:
    // the service manager then considers the process finished with, and the process's return
    // from its entry ends every thread it still has (ExitProcess terminates them where they
    // stand). The service thread reports stopped first and writes "Service stopped" after it,
    // so without this wait that entry is cut off whenever the main thread is the quicker.
    // Wine's event log stores nothing, so no Wine run can show the entry lost or kept; the
    // order of the documented calls is what this rests on. The Linux dispatcher joins its
    // service thread for the same reason.
    // The event stays open: after a wait that timed out the service thread may still signal it.
    if (dispatched && serviceMainDone != nullptr)
        ::WaitForSingleObject(serviceMainDone, kServiceThreadWaitMs);
    return dispatched;
}

Handle Win32ServiceDispatcher::RegisterHandler(const char* serviceName,
                                               ServiceHandlerFunction handler) {
    handlerTarget = handler;
    return reinterpret_cast<Handle>(::RegisterServiceCtrlHandlerA(serviceName, HandlerThunk));
}

bool Win32ServiceDispatcher::SetStatus(Handle statusHandle, const ServiceStatus& status) {
    SERVICE_STATUS record = {status.serviceType,
                             status.currentState,
                             status.controlsAccepted,
                             status.win32ExitCode,
                             status.serviceSpecificExitCode,
                             status.checkPoint,
                             status.waitHint};
    return ::SetServiceStatus(reinterpret_cast<SERVICE_STATUS_HANDLE>(statusHandle), &record) !=
           FALSE;
}
