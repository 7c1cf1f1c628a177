// ASCII case of whole texts.
#include "text/ascii_case.h"

#include <cstring>

std::string LowerAscii(std::string text) {
    for (char& c : text) c = LowerAscii(c);
    return text;
}

bool EqualIgnoringAsciiCase(const char* a, size_t length, const char* b) {
    // Comparing lengths first keeps the loop inside `b` and makes a longer `b` with the same start
    // unequal.
    if (std::strlen(b) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}
