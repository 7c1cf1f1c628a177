// Registry: keys and values (RegOpenKeyExA, RegCreateKeyExA, RegQueryValueExA, RegSetValueExA,
// RegDeleteValueA, RegDeleteKeyA, RegCloseKey). Results are Win32 error codes: 0 on success,
// 2 when the key or value is missing, 5 when access is refused.
// On Linux a key is a directory under $VESPERA_REGISTRY_DIR, a value a file holding its data.
#pragma once

#include "platform/types.h"

enum class RegRoot { ClassesRoot, LocalMachine };

constexpr uint32_t kKeyRead = 0x20019;
constexpr uint32_t kKeyWrite = 0x20006;
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegDword = 4;

class Registry;

// A key holder: holds at most one open key and closes it when it goes out of scope.
class RegKey {
public:
    RegKey() = default;
    ~RegKey() { Close(); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    bool IsOpen() const { return handle_ != 0; }
    Handle handle() const { return handle_; }
    // Closes the key held, if any; then none is held.
    void Close();
    // Takes a newly opened key, closing the one held before.
    void Take(Registry* owner, Handle handle);

private:
    Registry* owner_ = nullptr;
    Handle handle_ = 0;
};

class Registry {
public:
    virtual ~Registry() = default;
    // RegOpenKeyExA(root, subkey, 0, access): on success `out` holds the new key.
    virtual uint32_t Open(RegKey& out, RegRoot root, const char* subkey, uint32_t access) = 0;
    virtual uint32_t Open(RegKey& out, const RegKey& parent, const char* subkey,
                          uint32_t access) = 0;
    // RegCreateKeyExA: opens the key, creating it (and its parents) when missing.
    virtual uint32_t Create(RegKey& out, RegRoot root, const char* subkey, uint32_t access) = 0;
    // RegQueryValueExA: copies the value's data into `data` (at most `size` bytes) and sets `size`
    // to the data's length. 2 when missing; 234 (ERROR_MORE_DATA) when the data do not fit.
    virtual uint32_t QueryValue(const RegKey& key, const char* name, void* data,
                                uint32_t& size) = 0;
    // RegSetValueExA with REG_SZ: stores `length` bytes of `text` (callers count the NUL).
    // A null or empty name is the key's default value.
    virtual uint32_t SetString(const RegKey& key, const char* name, const char* text,
                               uint32_t length) = 0;
    // RegSetValueExA with REG_DWORD: stores `value` as its four bytes, least significant first.
    virtual uint32_t SetDword(const RegKey& key, const char* name, uint32_t value) = 0;
    // RegDeleteValueA.
    virtual uint32_t DeleteValue(const RegKey& key, const char* name) = 0;
    // RegDeleteKeyA: deletes a subkey that has no subkeys of its own.
    virtual uint32_t DeleteKey(const RegKey& parent, const char* subkey) = 0;
    // RegCloseKey.
    virtual void CloseKey(Handle key) = 0;
};

inline void RegKey::Close() {
    if (handle_ != 0 && owner_ != nullptr) owner_->CloseKey(handle_);
    handle_ = 0;
    owner_ = nullptr;
}

inline void RegKey::Take(Registry* owner, Handle handle) {
    Close();
    owner_ = owner;
    handle_ = handle;
}
