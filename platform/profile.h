// Profile: reading the settings file (GetPrivateProfileIntA, GetPrivateProfileStringA,
// GetPrivateProfileSectionNamesA). Section and key names match ignoring case; lines beginning
// with ';' are comments; the value is trimmed and surrounding quotes are dropped; the first
// occurrence of a section and of a key within it wins; a UTF-8 byte-order mark at the start of
// the file is skipped. A line of any length is read in bounded memory.
#pragma once

#include "platform/types.h"

class Profile {
public:
    virtual ~Profile() = default;
    // GetPrivateProfileIntA: the key's value read as a signed decimal integer up to the first
    // non-digit; `defaultValue` when the file, the section or the key is missing, when the value
    // is empty or does not begin with a number, or when the number lies outside the signed
    // 32-bit range.
    virtual int32_t GetInt(const char* section, const char* key, int32_t defaultValue,
                           const char* path) = 0;
    // GetPrivateProfileStringA: the key's text, cut to size - 1 characters and NUL-terminated;
    // `defaultValue` (copied the same way) when missing. Returns the number of characters copied.
    virtual uint32_t GetString(const char* section, const char* key, const char* defaultValue,
                               char* buffer, uint32_t size, const char* path) = 0;
    // Whether the file can be read: 0, 2 when it is missing, 5 when access is refused, another
    // Win32 error code otherwise.
    virtual uint32_t FileStatus(const char* path) = 0;
    // GetPrivateProfileSectionNamesA, asked for one name: true when the file has the section.
    virtual bool HasSection(const char* section, const char* path) = 0;
    // True when the section holds the key, whatever its value (an empty one included).
    virtual bool HasKey(const char* section, const char* key, const char* path) = 0;
    // GetPrivateProfileStringA with no key: the names of the section's keys in the order of the
    // file, each once (its first spelling), each NUL-terminated, with one more NUL after the last.
    // Only names that fit whole with the final NUL are copied. Returns the number of characters
    // copied, the final NUL not counted.
    virtual uint32_t GetKeyNames(const char* section, char* buffer, uint32_t size,
                                 const char* path) = 0;
};
