// LinuxCom: COM has nothing to do on Linux and its calls succeed. The registrar script compiled
// into the program is applied to the registry facility; registering the server registers the
// type library's keys (see type_library_registration.h); there are no classes.
#pragma once

#include "platform/com.h"
#include "platform/registry.h"

class LinuxCom : public Com {
public:
    explicit LinuxCom(Registry& registry) : registry_(registry) {}

    int32_t CoInitialize() override { return 0; }
    void CoUninitialize() override {}
    int32_t CoInitializeSecurity(const Guid&, uint32_t, uint32_t) override { return 0; }
    // Records the library id for the server registration.
    int32_t ModuleInit(ComModule& module, const ObjectMapEntry* objectMap, Handle instance,
                       const Guid& libraryId) override;
    // Resource 100 only; 0x80070716 for any other id, E_FAIL for a script it cannot read,
    // otherwise 0 or the first registry error as an HRESULT.
    int32_t UpdateRegistryFromResource(ComModule& module, uint32_t resourceId,
                                       bool doRegister) override;
    int32_t RegisterServer(ComModule& module, bool registerTypeLibrary) override;
    int32_t UnregisterServer(ComModule& module) override;
    int32_t RegisterClassObjects(ComModule&, uint32_t, uint32_t) override { return 0; }
    int32_t RevokeClassObjects(ComModule&) override { return 0; }

private:
    Registry& registry_;
    Guid libraryId_ = {};
};
