// Text: stepping and comparing narrow texts in the platform's charset (CharNextA, lstrcmpiA),
// the charset's shape, and the folding by which names are compared ignoring case.
#pragma once

#include <cstdint>

#include "text/narrow_charset.h"

class Text {
public:
    virtual ~Text() = default;
    // CharNextA: the position of the next character (a double-byte or multi-byte character counts
    // as one); at the terminating NUL the position itself.
    virtual const char* CharNext(const char* position) = 0;
    // lstrcmpiA: 0 when the two texts are equal ignoring case.
    virtual int CompareIgnoreCase(const char* a, const char* b) = 0;
    // GetCPInfo of the ANSI code page: which bytes lead a double-byte character (UTF-8 on Linux).
    virtual NarrowCharset Charset() = 0;
    // The form of `text` in which case no longer counts, written to `out` (`size` bytes with its
    // NUL), cut on a character boundary when it does not fit; returns its length. Windows: the
    // ANSI code page's rules (MultiByteToWideChar, CharLowerBuffW, WideCharToMultiByte); a text
    // that does not convert is copied as it is. Linux: Unicode simple case folding of UTF-8.
    virtual uint32_t FoldCase(const char* text, char* out, uint32_t size) = 0;
};
