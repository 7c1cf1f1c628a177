// Win32Registry: each call is the one registry function its contract names; results are the
// functions' own Win32 error codes.
#include "platform/win32/registry.h"

#include "platform/win32/windows_api.h"

namespace {
// Handle is the platform-neutral form of HKEY; the cast changes only the type, so a handle that
// came from a RegKey or RootKey reaches the API unaltered.
HKEY Key(Handle key) { return reinterpret_cast<HKEY>(key); }

// The roots are predefined handles that need no opening. Any value other than ClassesRoot selects
// HKEY_LOCAL_MACHINE, so a new RegRoot member needs its own case here.
Handle RootKey(RegRoot root) {
    return reinterpret_cast<Handle>(root == RegRoot::ClassesRoot ? HKEY_CLASSES_ROOT
                                                                 : HKEY_LOCAL_MACHINE);
}
}  // namespace

// Both Open overloads end here. It never creates a key: a missing subkey gives
// ERROR_FILE_NOT_FOUND, and out is left untouched on every failure.
uint32_t Win32Registry::OpenUnder(RegKey& out, Handle parent, const char* subkey, uint32_t access) {
    HKEY opened = nullptr;
    LONG result = ::RegOpenKeyExA(Key(parent), subkey, 0, access, &opened);
    if (result == ERROR_SUCCESS) out.Take(this, reinterpret_cast<Handle>(opened));
    return static_cast<uint32_t>(result);
}

uint32_t Win32Registry::Open(RegKey& out, RegRoot root, const char* subkey, uint32_t access) {
    return OpenUnder(out, RootKey(root), subkey, access);
}

uint32_t Win32Registry::Open(RegKey& out, const RegKey& parent, const char* subkey,
                             uint32_t access) {
    return OpenUnder(out, parent.handle(), subkey, access);
}

// An existing key is opened rather than refused, and the null disposition argument means the
// caller is not told which happened. The key is non-volatile, so it outlasts a restart.
uint32_t Win32Registry::Create(RegKey& out, RegRoot root, const char* subkey, uint32_t access) {
    HKEY created = nullptr;
    LONG result = ::RegCreateKeyExA(Key(RootKey(root)), subkey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    access, nullptr, &created, nullptr);
    if (result == ERROR_SUCCESS) out.Take(this, reinterpret_cast<Handle>(created));
    return static_cast<uint32_t>(result);
}

// On entry size is the room in data, in bytes; on return it is the value's length. A 10-byte value
// read into 4 bytes gives ERROR_MORE_DATA with size 10, so the caller can retry. The value's type
// is not reported.
uint32_t Win32Registry::QueryValue(const RegKey& key, const char* name, void* data,
                                   uint32_t& size) {
    DWORD length = size;
    LONG result = ::RegQueryValueExA(Key(key.handle()), name, nullptr, nullptr,
                                     static_cast<BYTE*>(data), &length);
    size = length;
    return static_cast<uint32_t>(result);
}

// The length is in bytes and passed on as given; for REG_SZ it has to count the terminating null,
// so "abc" takes 4.
uint32_t Win32Registry::SetString(const RegKey& key, const char* name, const char* text,
                                  uint32_t length) {
    if (name != nullptr && name[0] == '\0') name = nullptr;  // the key's default value
    return static_cast<uint32_t>(::RegSetValueExA(Key(key.handle()), name, 0, REG_SZ,
                                                  reinterpret_cast<const BYTE*>(text), length));
}

uint32_t Win32Registry::SetDword(const RegKey& key, const char* name, uint32_t value) {
    if (name != nullptr && name[0] == '\0') name = nullptr;  // the key's default value
    const DWORD data = value;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&data);
    return static_cast<uint32_t>(
        ::RegSetValueExA(Key(key.handle()), name, 0, REG_DWORD, bytes, sizeof data));
}

uint32_t Win32Registry::DeleteValue(const RegKey& key, const char* name) {
    return static_cast<uint32_t>(::RegDeleteValueA(Key(key.handle()), name));
}

// RegDeleteKeyA refuses a key that still has subkeys, so a tree must be deleted from the leaves
// up.
uint32_t Win32Registry::DeleteKey(const RegKey& parent, const char* subkey) {
    return static_cast<uint32_t>(::RegDeleteKeyA(Key(parent.handle()), subkey));
}

void Win32Registry::CloseKey(Handle key) { ::RegCloseKey(Key(key)); }
