// LinuxStrings: the string table compiled from resources/string_table.h, in UTF-8.
#pragma once

#include "platform/strings.h"

class LinuxStrings : public Strings {
public:
    // The instance is not looked at: the process has one table.
    int LoadString(Handle instance, uint32_t id, char* buffer, int size) override;
};
