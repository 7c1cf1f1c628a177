// Com: COM and the ATL.DLL module of the COM server (CoInitialize, CoInitializeSecurity,
// CoUninitialize; ATL.DLL by ordinal: module init, registrar script, server registration,
// class objects). On Linux COM has nothing to do; the registrar script's keys are applied to the
// registry facility, honouring NoRemove.
#pragma once

#include "platform/types.h"

// One entry of the module's object map (_ATL_OBJMAP_ENTRY); the map the service uses lists no
// classes, so only its end marker (all null) is ever present.
struct ObjectMapEntry {
    const Guid* clsid;
    void* functions[9];
};

// Storage for ATL.DLL's module record (_ATL_MODULE); only the Windows facility reads it.
struct ComModule {
    alignas(8) unsigned char record[256];
};

constexpr uint32_t kClsctxLocalServer = 0x4;
constexpr uint32_t kClsctxRemoteServer = 0x10;
constexpr uint32_t kRegclsMultipleUse = 1;
constexpr uint32_t kRpcAuthnLevelPkt = 4;
constexpr uint32_t kRpcImpLevelImpersonate = 3;

class Com {
public:
    virtual ~Com() = default;
    // CoInitialize(NULL): an HRESULT, negative on failure.
    virtual int32_t CoInitialize() = 0;
    virtual void CoUninitialize() = 0;
    // CoInitializeSecurity with the access permissions registered under the AppID (the
    // machine's default where it names none), the given authentication and impersonation levels,
    // authentication services chosen by COM.
    virtual int32_t CoInitializeSecurity(const Guid& appId, uint32_t authnLevel, uint32_t impLevel) = 0;
    // ATL.DLL: initialise the module record with the object map and the instance.
    virtual int32_t ModuleInit(ComModule& module, const ObjectMapEntry* objectMap, Handle instance,
                               const Guid& libraryId) = 0;
    // ATL.DLL: apply the registrar script of resource `resourceId` ("REGISTRY"), to register
    // (true) or unregister (false).
    virtual int32_t UpdateRegistryFromResource(ComModule& module, uint32_t resourceId, bool doRegister) = 0;
    // ATL.DLL: register the server's classes (none) and, when `registerTypeLibrary`, its type library.
    virtual int32_t RegisterServer(ComModule& module, bool registerTypeLibrary) = 0;
    // ATL.DLL: unregister the server's classes and its type library.
    virtual int32_t UnregisterServer(ComModule& module) = 0;
    // ATL.DLL: register and revoke the class objects of the object map.
    virtual int32_t RegisterClassObjects(ComModule& module, uint32_t classContext, uint32_t flags) = 0;
    virtual int32_t RevokeClassObjects(ComModule& module) = 0;
};
