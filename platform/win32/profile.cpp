// Win32Profile: GetPrivateProfileIntA and GetPrivateProfileStringA.
#include "platform/win32/profile.h"

#include "platform/win32/windows_api.h"

int32_t Win32Profile::GetInt(const char* section, const char* key, int32_t defaultValue,
                             const char* path) {
    // The API returns UINT; a leading minus sign gives the two's complement, read back as signed.
    return static_cast<int32_t>(::GetPrivateProfileIntA(section, key, defaultValue, path));
}

uint32_t Win32Profile::GetString(const char* section, const char* key, const char* defaultValue,
                                 char* buffer, uint32_t size, const char* path) {
    return ::GetPrivateProfileStringA(section, key, defaultValue, buffer, size, path);
}
