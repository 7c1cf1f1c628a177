// The records that ATL.DLL reads and writes, in our own declarations: its module record in the
// version-3 layout, and the functions of ATL.DLL we call, with the ordinals they are exported by.
#pragma once

#include <cstdint>

#include "platform/com.h"

// A critical section as the module record embeds it (opaque to us; ATL.DLL initialises it).
struct AtlCriticalSection {
    void* debugInfo;
    int32_t lockCount;
    int32_t recursionCount;
    void* owningThread;
    void* lockSemaphore;
    uintptr_t spinCount;
};

// The module record, version 3: cbSize names the version, ATL.DLL fills the rest at initialisation.
// The fields up to the third critical section are the original record (100 bytes on 32-bit
// Windows); version 3 adds those from buildVersion on.
struct AtlModuleRecord {
    uint32_t cbSize;
    void* instance;
    void* resourceInstance;
    void* typeLibraryInstance;
    const ObjectMapEntry* objectMap;
    int32_t lockCount;
    void* heap;
    AtlCriticalSection typeInfoLock;
    AtlCriticalSection windowCreateLock;
    AtlCriticalSection objectMapLock;
    uint32_t buildVersion;
    void* createWindowList;
    bool destroyHeap;
    const Guid* versionGuid;
    uint32_t heapCount;
    void** heaps;
    int32_t heapIndex;
    void* termFunctions;
};

static_assert(sizeof(AtlCriticalSection) == (sizeof(void*) == 8 ? 40 : 24),
              "a critical section has the system's size");
static_assert(sizeof(AtlModuleRecord) == (sizeof(void*) == 8 ? 240 : 132),
              "the module record must have the version-3 size that cbSize announces");

// What the service keeps in its ComModule storage: the record, and the type library's id beside it.
struct AtlModuleStorage {
    AtlModuleRecord record;
    Guid libraryId;
};
static_assert(sizeof(AtlModuleStorage) <= sizeof(ComModule::record),
              "the module record must fit the storage the core sets aside");
static_assert(alignof(AtlModuleStorage) <= alignof(ComModule),
              "the storage must be aligned for it");

// ATL.DLL's exports by ordinal.
constexpr uintptr_t kAtlModuleInit = 16;
constexpr uintptr_t kAtlModuleRegisterClassObjects = 17;
constexpr uintptr_t kAtlModuleRegisterServer = 18;
constexpr uintptr_t kAtlModuleRevokeClassObjects = 20;
constexpr uintptr_t kAtlModuleUpdateRegistryFromResourceD = 23;
constexpr uintptr_t kAtlModuleUnregisterServerEx = 57;

// Their signatures; ATL.DLL uses the system's calling convention (__stdcall on 32-bit Windows).
#if defined(_WIN64)
#define VESPERA_ATLAPI
#else
#define VESPERA_ATLAPI __attribute__((stdcall))
#endif
using AtlModuleInitFn = int32_t(VESPERA_ATLAPI*)(AtlModuleRecord*, const ObjectMapEntry*, void*);
using AtlModuleRegisterClassObjectsFn = int32_t(VESPERA_ATLAPI*)(AtlModuleRecord*, uint32_t,
                                                                 uint32_t);
using AtlModuleRegisterServerFn = int32_t(VESPERA_ATLAPI*)(AtlModuleRecord*, int32_t, const Guid*);
using AtlModuleRevokeClassObjectsFn = int32_t(VESPERA_ATLAPI*)(AtlModuleRecord*);
// The resource is named by a wide text or, as here, by its id in the low word of the pointer.
using AtlModuleUpdateRegistryFromResourceDFn = int32_t(VESPERA_ATLAPI*)(AtlModuleRecord*,
                                                                        const wchar_t*, int32_t,
                                                                        void*, void*);
using AtlModuleUnregisterServerExFn = int32_t(VESPERA_ATLAPI*)(AtlModuleRecord*, int32_t,
                                                               const Guid*);
