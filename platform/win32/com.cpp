// Win32Com: the COM server's module lives in ATL.DLL; the core's ComModule storage holds its
// record.
#include "platform/win32/com.h"

#include "platform/win32/windows_api.h"

#include <objbase.h>

#include <cstring>
#include <new>

namespace {
// HRESULT_FROM_WIN32 of ERROR_PROC_NOT_FOUND: ATL.DLL or one of its functions is not there.
constexpr int32_t kAtlMissing = static_cast<int32_t>(0x8007007F);

AtlModuleRecord* Record(ComModule& module) {
    return &std::launder(reinterpret_cast<AtlModuleStorage*>(module.record))->record;
}

template <typename Function>
Function TakeByOrdinal(Handle library, uintptr_t ordinal) {
    FARPROC proc =
        ::GetProcAddress(reinterpret_cast<HMODULE>(library), reinterpret_cast<LPCSTR>(ordinal));
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc));
}

// Loads a DLL from the system directory only. The service runs as LocalSystem: a bare name would
// search the executable's own directory first, so a file planted beside it would run with the
// service's rights. LOAD_LIBRARY_SEARCH_SYSTEM32 restricts the search to the system directory;
// where the flag is unknown (systems without the search-path update refuse it with
// ERROR_INVALID_PARAMETER) the system directory's full path is given instead.
constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32

HMODULE LoadSystemLibrary(const char* name) {
    HMODULE library = ::LoadLibraryExA(name, nullptr, kSearchSystem32);
    if (library != nullptr || ::GetLastError() != ERROR_INVALID_PARAMETER) return library;
    char path[MAX_PATH];
    const UINT length = ::GetSystemDirectoryA(path, MAX_PATH);
    const size_t nameLength = std::strlen(name);
    if (length == 0 || length + 1 + nameLength >= MAX_PATH) return nullptr;
    path[length] = '\\';
    std::memcpy(path + length + 1, name, nameLength + 1);
    return ::LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

int32_t FromWin32(DWORD error) {
    return error == 0 ? kAtlMissing : static_cast<int32_t>(0x80070000u | (error & 0xFFFFu));
}
}  // namespace

int32_t Win32Com::CoInitialize() { return ::CoInitialize(nullptr); }

void Win32Com::CoUninitialize() { ::CoUninitialize(); }

int32_t Win32Com::CoInitializeSecurity(const Guid& appId, uint32_t authnLevel, uint32_t impLevel) {
    // With EOAC_APPID the security descriptor argument names the AppID, and COM ignores every
    // other argument: it reads the process's security from the AppID key, the authentication
    // level from "AuthenticationLevel" (4, packet, written by the registrar script), the access
    // permissions from "AccessPermission", the machine's defaults for what the key lacks. The
    // levels passed here are therefore not the ones applied; they say what the key must hold.
    // Wine's call does nothing, so only the registry value can be checked there.
    void* appIdArgument = const_cast<Guid*>(&appId);
    return ::CoInitializeSecurity(static_cast<PSECURITY_DESCRIPTOR>(appIdArgument), -1, nullptr,
                                  nullptr, authnLevel, impLevel, nullptr, EOAC_APPID, nullptr);
}

int32_t Win32Com::LoadAtl() {
    if (atl_ != 0) return S_OK;
    HMODULE library = LoadSystemLibrary("atl.dll");
    if (library == nullptr) return FromWin32(::GetLastError());
    atl_ = reinterpret_cast<Handle>(library);
    moduleInit_ = TakeByOrdinal<AtlModuleInitFn>(atl_, kAtlModuleInit);
    registerClassObjects_ =
        TakeByOrdinal<AtlModuleRegisterClassObjectsFn>(atl_, kAtlModuleRegisterClassObjects);
    registerServer_ = TakeByOrdinal<AtlModuleRegisterServerFn>(atl_, kAtlModuleRegisterServer);
    revokeClassObjects_ =
        TakeByOrdinal<AtlModuleRevokeClassObjectsFn>(atl_, kAtlModuleRevokeClassObjects);
    updateRegistry_ = TakeByOrdinal<AtlModuleUpdateRegistryFromResourceDFn>(
        atl_, kAtlModuleUpdateRegistryFromResourceD);
    unregisterServer_ =
        TakeByOrdinal<AtlModuleUnregisterServerExFn>(atl_, kAtlModuleUnregisterServerEx);
    return S_OK;
}

int32_t Win32Com::ModuleInit(ComModule& module, const ObjectMapEntry* objectMap, Handle instance,
                             const Guid& libraryId) {
    AtlModuleStorage* storage = new (module.record) AtlModuleStorage{};
    storage->record.cbSize = sizeof(AtlModuleRecord);
    storage->libraryId = libraryId;
    int32_t loaded = LoadAtl();
    if (loaded != S_OK) return loaded;
    if (moduleInit_ == nullptr) return kAtlMissing;
    return moduleInit_(&storage->record, objectMap, reinterpret_cast<void*>(instance));
}

int32_t Win32Com::UpdateRegistryFromResource(ComModule& module, uint32_t resourceId,
                                             bool doRegister) {
    if (updateRegistry_ == nullptr) return kAtlMissing;
    // No replacement map, no registrar of our own: ATL.DLL makes one.
    const wchar_t* resource = reinterpret_cast<const wchar_t*>(static_cast<uintptr_t>(resourceId));
    return updateRegistry_(Record(module), resource, doRegister ? TRUE : FALSE, nullptr, nullptr);
}

int32_t Win32Com::RegisterServer(ComModule& module, bool registerTypeLibrary) {
    if (registerServer_ == nullptr) return kAtlMissing;
    // No class filter: every class of the object map (it lists none).
    return registerServer_(Record(module), registerTypeLibrary ? TRUE : FALSE, nullptr);
}

int32_t Win32Com::UnregisterServer(ComModule& module) {
    if (unregisterServer_ == nullptr) return kAtlMissing;
    return unregisterServer_(Record(module), TRUE, nullptr);
}

int32_t Win32Com::RegisterClassObjects(ComModule& module, uint32_t classContext, uint32_t flags) {
    if (registerClassObjects_ == nullptr) return kAtlMissing;
    return registerClassObjects_(Record(module), classContext, flags);
}

int32_t Win32Com::RevokeClassObjects(ComModule& module) {
    if (revokeClassObjects_ == nullptr) return kAtlMissing;
    return revokeClassObjects_(Record(module));
}
