// Win32Com: COM (CoInitialize, CoInitializeSecurity, CoUninitialize) and ATL.DLL, which is loaded
// at run time from the system directory only and whose functions are taken by ordinal.
#pragma once

#include "platform/com.h"
#include "platform/win32/atl_module.h"

class Win32Com : public Com {
public:
    int32_t CoInitialize() override;
    void CoUninitialize() override;
    int32_t CoInitializeSecurity(const Guid& appId, uint32_t authnLevel,
                                 uint32_t impLevel) override;
    int32_t ModuleInit(ComModule& module, const ObjectMapEntry* objectMap, Handle instance,
                       const Guid& libraryId) override;
    int32_t UpdateRegistryFromResource(ComModule& module, uint32_t resourceId,
                                       bool doRegister) override;
    int32_t RegisterServer(ComModule& module, bool registerTypeLibrary) override;
    int32_t UnregisterServer(ComModule& module) override;
    int32_t RegisterClassObjects(ComModule& module, uint32_t classContext, uint32_t flags) override;
    int32_t RevokeClassObjects(ComModule& module) override;

private:
    // Loads ATL.DLL and takes its functions, once; the HRESULT of the load.
    int32_t LoadAtl();

    Handle atl_ = 0;
    AtlModuleInitFn moduleInit_ = nullptr;
    AtlModuleRegisterClassObjectsFn registerClassObjects_ = nullptr;
    AtlModuleRegisterServerFn registerServer_ = nullptr;
    AtlModuleRevokeClassObjectsFn revokeClassObjects_ = nullptr;
    AtlModuleUpdateRegistryFromResourceDFn updateRegistry_ = nullptr;
    AtlModuleUnregisterServerExFn unregisterServer_ = nullptr;
};
