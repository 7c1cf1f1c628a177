// LinuxRegistry: the registry as a directory tree under $VESPERA_REGISTRY_DIR (default
// /var/lib/vespera/registry). A root is the directory HKEY_CLASSES_ROOT or HKEY_LOCAL_MACHINE,
// a key a directory, a value a regular file holding its data bytes as written, the default value
// the file "@". Names are matched ignoring (ASCII) case; a name holding '/', or being "." or
// "..", or empty between two backslashes, is refused with 161 and never followed, nor is a
// symbolic link inside the tree.
#pragma once

#include <mutex>

#include "platform/registry.h"

// The tree's base directory: $VESPERA_REGISTRY_DIR, or /var/lib/vespera/registry.
const char* LinuxRegistryBase();

class LinuxRegistry : public Registry {
public:
    ~LinuxRegistry() override;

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
    struct OpenKey {
        int fd = -1;
        uint32_t access = 0;
    };
    static constexpr int kMaxOpenKeys = 64;

    uint32_t OpenFromRoot(RegKey& out, RegRoot root, const char* subkey, uint32_t access,
                          bool create);
    // Keeps `fd` as a key opened with `access` and hands it to `out`; closes it on failure.
    uint32_t Hold(RegKey& out, int fd, uint32_t access);
    // The directory of an open key, -1 when the handle is not one of ours.
    int KeyFd(const RegKey& key, uint32_t* access);
    // The directory of an open key and the file of one of its values, once the key was opened
    // with `neededAccess` and the value's name stays inside the key; 0 or the error code.
    uint32_t ValueTarget(const RegKey& key, const char* name, uint32_t neededAccess, int& fd,
                         const char*& file);

    std::mutex lock_;
    OpenKey keys_[kMaxOpenKeys];
};
