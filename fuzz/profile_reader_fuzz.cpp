// Fuzzes the settings-file reader: any file content gives, for every key, an integer and a text
// that is cut to its buffer and terminated, and a key list that stays within its buffer, as the
// reader promises.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/profile.h"

namespace {

const char* const kKeys[] = {"Logging", "ShutdownDay", "HostName00", "ProcName09", ""};

void CheckText(LinuxProfile& profile, const char* section, const char* key, uint32_t size,
               const char* path) {
    char buffer[64];
    std::memset(buffer, 0x5A, sizeof buffer);
    uint32_t length = profile.GetString(section, key, "default", buffer, size, path);
    if (size > 0 && (length >= size || buffer[length] != '\0' || std::strlen(buffer) > length)) {
        std::abort();
    }
    for (uint32_t i = size; i < sizeof buffer; ++i) {
        if (buffer[i] != 0x5A) std::abort();  // written past the buffer it was given
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int fd = memfd_create("settings", 0);
    if (fd < 0) std::abort();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::abort();
    }
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);

    LinuxProfile profile;
    // The key list: whole names only, each terminated, the list ended by one more NUL, within
    // the buffer given.
    char names[80];
    std::memset(names, 0x5A, sizeof names);
    const uint32_t used = profile.GetKeyNames("Settings", names, 64, path);
    if (used >= 64 || names[used] != '\0' || (used > 0 && names[used - 1] != '\0')) std::abort();
    for (uint32_t i = 64; i < sizeof names; ++i) {
        if (names[i] != 0x5A) std::abort();
    }
    if (profile.FileStatus(path) != 0) std::abort();
    profile.HasSection("Settings", path);
    for (const char* key : kKeys) {
        profile.HasKey("Settings", key, path);
        profile.GetInt("Settings", key, -7, path);
        CheckText(profile, "Settings", key, 32, path);
        CheckText(profile, "settings", key, 1, path);
        CheckText(profile, "SETTINGS", key, 0, path);
    }
    return 0;
}
