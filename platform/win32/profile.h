// Win32Profile: the settings file through the private-profile API.
#pragma once

#include "platform/profile.h"

class Win32Profile : public Profile {
public:
    int32_t GetInt(const char* section, const char* key, int32_t defaultValue, const char* path) override;
    uint32_t GetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                       uint32_t size, const char* path) override;
};
