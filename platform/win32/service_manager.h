// Win32ServiceManager: the service control manager (OpenSCManagerA, OpenServiceA,
// CreateServiceA, ControlService, DeleteService, CloseServiceHandle).
#pragma once

#include "platform/services.h"

// Works on the service database through opaque handles: OpenManager's handle is needed to open or
// create a service, both kinds are released through CloseServiceHandle, and LastError explains a
// call that has just failed.
class Win32ServiceManager : public ServiceManager {
public:
    Handle OpenManager(uint32_t access) override;
    Handle OpenService(Handle manager, const char* name, uint32_t access) override;
    Handle CreateService(Handle manager, const ServiceEntry& entry) override;
    bool ControlService(Handle service, uint32_t control, ServiceStatus& status) override;
    bool DeleteService(Handle service) override;
    void CloseServiceHandle(Handle handle) override;
    uint32_t LastError() override;
};
