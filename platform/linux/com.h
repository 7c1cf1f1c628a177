// LinuxCom: The Linux implementation. PLACEHOLDER: every call answers as if nothing were there.
#pragma once

#include "platform/com.h"

class LinuxCom : public Com {
public:
    int32_t CoInitialize() override { return 0; }
    void CoUninitialize() override { }
    int32_t CoInitializeSecurity(const Guid&, uint32_t, uint32_t) override { return 0; }
    int32_t ModuleInit(ComModule&, const ObjectMapEntry*, Handle, const Guid&) override { return 0; }
    int32_t UpdateRegistryFromResource(ComModule&, uint32_t, bool) override { return 0; }
    int32_t RegisterServer(ComModule&, bool) override { return 0; }
    int32_t UnregisterServer(ComModule&) override { return 0; }
    int32_t RegisterClassObjects(ComModule&, uint32_t, uint32_t) override { return 0; }
    int32_t RevokeClassObjects(ComModule&) override { return 0; }
};
