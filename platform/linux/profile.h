// LinuxProfile: our own reader of the settings file, with the rules of the private-profile format:
// a section is a line "[name]", a key a line "key=value" below it; section and key names match
// ignoring ASCII case; lines whose first non-blank character is ';' are comments; names and values
// are trimmed of blanks, and a value enclosed in a pair of the same quote (" or ') loses them; the
// first occurrence wins: of the section (a later section of the same name is not read) and of the
// key within it; a line without '=' is no key. The file is read anew at every call.
#pragma once

#include <string>

#include "platform/profile.h"

class LinuxProfile : public Profile {
public:
    int32_t GetInt(const char* section, const char* key, int32_t defaultValue,
                   const char* path) override;
    uint32_t GetString(const char* section, const char* key, const char* defaultValue,
                       char* buffer, uint32_t size, const char* path) override;

private:
    // The trimmed, unquoted value of the key's first occurrence; false when the file, the section
    // or the key is missing.
    static bool FindValue(const char* section, const char* key, const char* path,
                          std::string& value);
};
