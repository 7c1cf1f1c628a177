// Text: stepping and comparing narrow texts in the platform's charset (CharNextA, lstrcmpiA).
#pragma once

class Text {
public:
    virtual ~Text() = default;
    // CharNextA: the position of the next character (a double-byte or multi-byte character counts
    // as one); at the terminating NUL the position itself.
    virtual const char* CharNext(const char* position) = 0;
    // lstrcmpiA: 0 when the two texts are equal ignoring case.
    virtual int CompareIgnoreCase(const char* a, const char* b) = 0;
};
