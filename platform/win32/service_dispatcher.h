// Win32ServiceDispatcher: the service dispatcher, the control handler's registration and the
// status reports (StartServiceCtrlDispatcherA, RegisterServiceCtrlHandlerA, SetServiceStatus).
#pragma once

#include "platform/services.h"

class Win32ServiceDispatcher : public ServiceDispatcher {
public:
    bool StartDispatcher(const char* serviceName, ServiceMainFunction serviceMain) override;
    Handle RegisterHandler(const char* serviceName, ServiceHandlerFunction handler) override;
    bool SetStatus(Handle statusHandle, const ServiceStatus& status) override;
    // The description is the service's registry value on Windows: nothing to publish here.
    void PublishDescription(const char*) override {}
    // The service manager of Windows shows no status line, keeps no watchdog and no reload
    // state: nothing to send.
    void PublishStatus(const char*) override {}
    void ReportAlive(uint32_t) override {}
    void ReportReloading(bool) override {}
};
