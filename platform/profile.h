// Profile: reading the settings file (GetPrivateProfileIntA, GetPrivateProfileStringA).
// Section and key names match ignoring case; lines beginning with ';' are comments; the value is
// trimmed and surrounding quotes are dropped; the first occurrence of a key wins.
#pragma once

#include "platform/types.h"

class Profile {
public:
    virtual ~Profile() = default;
    // GetPrivateProfileIntA: the key's value read as a signed decimal integer up to the first
    // non-digit; `defaultValue` when the file, the section or the key is missing, or when the
    // value is empty or does not begin with a number.
    virtual int32_t GetInt(const char* section, const char* key, int32_t defaultValue,
                           const char* path) = 0;
    // GetPrivateProfileStringA: the key's text, cut to size - 1 characters and NUL-terminated;
    // `defaultValue` (copied the same way) when missing. Returns the number of characters copied.
    virtual uint32_t GetString(const char* section, const char* key, const char* defaultValue,
                               char* buffer, uint32_t size, const char* path) = 0;
};
