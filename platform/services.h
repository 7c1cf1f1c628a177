// Services: the service manager (OpenSCManagerA, OpenServiceA, CreateServiceA, ControlService,
// DeleteService, CloseServiceHandle), the dispatcher (StartServiceCtrlDispatcherA,
// RegisterServiceCtrlHandlerA) and status reports (SetServiceStatus).
// On Linux the entry is the systemd unit vespera.service in $VESPERA_UNIT_DIR; the dispatcher
// runs when NOTIFY_SOCKET is set; status goes out as sd_notify datagrams.
#pragma once

#include "platform/types.h"

constexpr uint32_t kScManagerAllAccess = 0xF003F;
constexpr uint32_t kServiceAllAccess = 0xF01FF;
constexpr uint32_t kServiceQueryConfig = 0x0001;
constexpr uint32_t kServiceStop = 0x0020;
constexpr uint32_t kDelete = 0x10000;
constexpr uint32_t kServiceWin32OwnProcess = 0x10;
constexpr uint32_t kServiceDemandStart = 3;
constexpr uint32_t kServiceErrorNormal = 1;
constexpr uint32_t kServiceControlStop = 1;
// ERROR_BAD_PATHNAME: the service manager cannot start the executable at the entry's path.
constexpr uint32_t kErrorServicePathRefused = 161;

// What CreateServiceA is given.
struct ServiceEntry {
    const char* name = nullptr;
    const char* displayName = nullptr;
    uint32_t access = kServiceAllAccess;
    uint32_t serviceType = kServiceWin32OwnProcess;
    uint32_t startType = kServiceDemandStart;
    uint32_t errorControl = kServiceErrorNormal;
    const char* binaryPath = nullptr;    // the quoted executable path
    const char* dependencies = nullptr;  // names, each NUL-terminated, ended by a second NUL
};

using ServiceMainFunction = void (*)(uint32_t argc, char** argv);
using ServiceHandlerFunction = void (*)(uint32_t control);

class ServiceManager {
public:
    virtual ~ServiceManager() = default;
    // OpenSCManagerA(local, active database, access): a manager handle, 0 on failure.
    virtual Handle OpenManager(uint32_t access) = 0;
    // OpenServiceA: a service handle, 0 when there is no such service or access is refused.
    virtual Handle OpenService(Handle manager, const char* name, uint32_t access) = 0;
    // CreateServiceA: a handle of the new service, 0 on failure; the error is 161
    // (ERROR_BAD_PATHNAME) when the service manager could not start the executable's path.
    virtual Handle CreateService(Handle manager, const ServiceEntry& entry) = 0;
    // ControlService(service, control, status): true when the control was sent; it does not wait.
    virtual bool ControlService(Handle service, uint32_t control, ServiceStatus& status) = 0;
    // DeleteService: true when the entry is marked for deletion.
    virtual bool DeleteService(Handle service) = 0;
    // CloseServiceHandle.
    virtual void CloseServiceHandle(Handle handle) = 0;
    // The last error of a failed call of this facility (GetLastError).
    virtual uint32_t LastError() = 0;
};

class ServiceDispatcher {
public:
    virtual ~ServiceDispatcher() = default;
    // StartServiceCtrlDispatcherA with a table of one service: runs `serviceMain` on a new thread
    // and delivers controls to the registered handler on the calling thread; returns true after
    // the service has stopped, false at once when the process was not started as a service.
    virtual bool StartDispatcher(const char* serviceName, ServiceMainFunction serviceMain) = 0;
    // RegisterServiceCtrlHandlerA: a status handle, 0 on failure.
    virtual Handle RegisterHandler(const char* serviceName, ServiceHandlerFunction handler) = 0;
    // SetServiceStatus: true when the service manager took the record.
    virtual bool SetStatus(Handle statusHandle, const ServiceStatus& status) = 0;
    // The schedule description, for platforms that show it beside the status (systemd STATUS=).
    // Nothing on Windows, where the description is the registry value.
    virtual void PublishDescription(const char* description) = 0;
    // The service's state in a line for the administrator (systemd STATUS=), sent by the
    // scheduler whenever it changes. Nothing on Windows, which has no such field.
    virtual void PublishStatus(const char* status) = 0;
    // The service is alive and promises to say so again within `nextWithinMs` (systemd
    // WATCHDOG=1, the watchdog's time set to that promise). Nothing on Windows.
    virtual void ReportAlive(uint32_t nextWithinMs) = 0;
    // The service re-reads its settings (`reloading` true) or has done so (false), for a service
    // manager that shows a reload under way (systemd: RELOADING=1 with MONOTONIC_USEC=, then
    // READY=1). Nothing on Windows.
    virtual void ReportReloading(bool reloading) = 0;
};
