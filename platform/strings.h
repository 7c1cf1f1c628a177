// Strings: the string table of the resources (LoadStringA), in the narrow charset of the platform
// (Shift-JIS under a Japanese code page on Windows, UTF-8 on Linux).
#pragma once

#include "platform/types.h"

class Strings {
public:
    virtual ~Strings() = default;
    // LoadStringA(instance, id, buffer, size): the row's text cut to size - 1 bytes and
    // NUL-terminated; returns its length, 0 when there is no such row.
    virtual int LoadString(Handle instance, uint32_t id, char* buffer, int size) = 0;
};
