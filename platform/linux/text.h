// LinuxText: the narrow charset is UTF-8; a character is its lead byte and its continuation bytes.
// Names fold by Unicode simple case folding.
#pragma once

#include "platform/text.h"

class LinuxText : public Text {
public:
    const char* CharNext(const char* position) override;
    int CompareIgnoreCase(const char* a, const char* b) override;
    NarrowCharset Charset() override;
    uint32_t FoldCase(const char* text, char* out, uint32_t size) override;
};
