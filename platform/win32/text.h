// Win32Text: stepping and comparing ANSI texts (CharNextA, lstrcmpiA).
#pragma once

#include "platform/text.h"

class Win32Text : public Text {
public:
    const char* CharNext(const char* position) override;
    int CompareIgnoreCase(const char* a, const char* b) override;
};
