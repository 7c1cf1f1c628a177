// FakeServiceManager: A scripted, recording stand-in for the tests. PLACEHOLDER: every call answers as if nothing were there.
#pragma once

#include "platform/services.h"

class FakeServiceManager : public ServiceManager {
public:
    Handle OpenManager(uint32_t) override { return 0; }
    Handle OpenService(Handle, const char*, uint32_t) override { return 0; }
    Handle CreateService(Handle, const ServiceEntry&) override { return 0; }
    bool ControlService(Handle, uint32_t, ServiceStatus&) override { return false; }
    bool DeleteService(Handle) override { return false; }
    void CloseServiceHandle(Handle) override { }
    uint32_t LastError() override { return 0; }
};
