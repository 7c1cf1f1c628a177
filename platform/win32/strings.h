// Win32Strings: the string table of the resources (LoadStringA, in the ANSI code page).
#pragma once

#include "platform/strings.h"

class Win32Strings : public Strings {
public:
    int LoadString(Handle instance, uint32_t id, char* buffer, int size) override;
};
