// Com: COM and the ATL.DLL module of the COM server (CoInitialize, CoInitializeSecurity,
// CoUninitialize; ATL.DLL by ordinal: module init, registrar script, server registration,
// class objects). On Linux COM has nothing to do; the registrar script's keys are applied to the
// registry facility, honouring NoRemove.
#pragma once

#include "platform/types.h"

// One entry of the module's object map, laid out as ATL.DLL reads it (version 3): the class id,
// five functions and the class factory's pointer and registration cookie between them. The map
// the service uses lists no classes, so only its end marker (all null) is ever present.
using ObjectMapFunction = void (*)();
struct ObjectMapEntry {
    const Guid* clsid;
    ObjectMapFunction updateRegistry;
    ObjectMapFunction getClassObject;
    ObjectMapFunction createInstance;
    void* classFactory;
    uint32_t registerCookie;
    ObjectMapFunction getObjectDescription;
    ObjectMapFunction getCategoryMap;
    ObjectMapFunction objectMain;
};
// Eight pointer-sized fields and a 32-bit cookie padded to a pointer: 72 bytes on 64-bit
// Windows, 36 on 32-bit. ATL.DLL steps through the map by this size.
static_assert(sizeof(ObjectMapEntry) == (sizeof(void*) == 8 ? 72 : 36),
              "an object map entry must have the size ATL.DLL steps by");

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
    // CoInitializeSecurity with EOAC_APPID naming the AppID: COM then ignores every other
    // argument and takes the process's security from the AppID key: the authentication level
    // from its "AuthenticationLevel" value (the registrar script writes 4, packet), the access
    // permissions from "AccessPermission", the machine's defaults for whatever the key does not
    // hold. `authnLevel` and `impLevel` are passed for the record only: the level applied is the
    // registered one. On Linux nothing is done.
    virtual int32_t CoInitializeSecurity(const Guid& appId, uint32_t authnLevel,
                                         uint32_t impLevel) = 0;
    // ATL.DLL: initialise the module record with the object map and the instance.
    virtual int32_t ModuleInit(ComModule& module, const ObjectMapEntry* objectMap, Handle instance,
                               const Guid& libraryId) = 0;
    // ATL.DLL: apply the registrar script of resource `resourceId` ("REGISTRY"), to register
    // (true) or unregister (false).
    virtual int32_t UpdateRegistryFromResource(ComModule& module, uint32_t resourceId,
                                               bool doRegister) = 0;
    // ATL.DLL: register the server's classes (none) and, when `registerTypeLibrary`, its type
    // library.
    virtual int32_t RegisterServer(ComModule& module, bool registerTypeLibrary) = 0;
    // ATL.DLL: unregister the server's classes and its type library.
    virtual int32_t UnregisterServer(ComModule& module) = 0;
    // ATL.DLL: register and revoke the class objects of the object map.
    virtual int32_t RegisterClassObjects(ComModule& module, uint32_t classContext,
                                         uint32_t flags) = 0;
    virtual int32_t RevokeClassObjects(ComModule& module) = 0;
};
