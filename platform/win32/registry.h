// Win32Registry: the system registry (RegOpenKeyExA, RegCreateKeyExA, RegQueryValueExA,
// RegSetValueExA, RegDeleteValueA, RegDeleteKeyA, RegCloseKey).
#pragma once

#include "platform/registry.h"

// Reaches the system registry through its ANSI calls. Open and Create give a RegKey the new handle
// together with this object, and the value and subkey methods then work through such a key.
// Failures come back as the returned Win32 code, 0 being success, so callers have no need of
// GetLastError.
class Win32Registry : public Registry {
public:
    uint32_t Open(RegKey& out, RegRoot root, const char* subkey, uint32_t access) override;
    uint32_t Open(RegKey& out, const RegKey& parent, const char* subkey, uint32_t access) override;
    uint32_t Create(RegKey& out, RegRoot root, const char* subkey, uint32_t access) override;
    uint32_t QueryValue(const RegKey& key, const char* name, void* data, uint32_t& size) override;
    uint32_t SetString(const RegKey& key, const char* name, const char* text,
                       uint32_t length) override;
    uint32_t SetDword(const RegKey& key, const char* name, uint32_t value) override;
    uint32_t DeleteValue(const RegKey& key, const char* name) override;
    uint32_t DeleteKey(const RegKey& parent, const char* subkey) override;
    void CloseKey(Handle key) override;

private:
    uint32_t OpenUnder(RegKey& out, Handle parent, const char* subkey, uint32_t access);
};
