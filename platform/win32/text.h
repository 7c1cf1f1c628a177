// Win32Text: stepping, comparing and folding ANSI texts (CharNextA, lstrcmpiA, GetCPInfo,
// CharLowerBuffW between the code page's conversions).
#pragma once

#include "platform/text.h"

class Win32Text : public Text {
public:
    const char* CharNext(const char* position) override;
    int CompareIgnoreCase(const char* a, const char* b) override;
    NarrowCharset Charset() override;
    uint32_t FoldCase(const char* text, char* out, uint32_t size) override;
};
