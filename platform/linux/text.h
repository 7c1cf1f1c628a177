// LinuxText: the narrow charset is UTF-8; a character is its lead byte and its continuation bytes.
#pragma once

#include "platform/text.h"

class LinuxText : public Text {
public:
    const char* CharNext(const char* position) override;
    int CompareIgnoreCase(const char* a, const char* b) override;
};
