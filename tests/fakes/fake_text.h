// FakeText: a double-byte narrow charset like code page 932 (lead bytes 0x81-0x9F and 0xE0-0xFC
// take the next byte with them) and an ASCII case-insensitive comparison. Every comparison is
// recorded with its first text, so a test sees which candidates were tried.
#pragma once

#include <cctype>
#include <string>
#include <vector>

#include "platform/text.h"

class FakeText : public Text {
public:
    const char* CharNext(const char* position) override {
        if (*position == '\0') return position;
        const unsigned char lead = static_cast<unsigned char>(*position);
        const bool doubleByte = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
        if (doubleByte && position[1] != '\0') return position + 2;
        return position + 1;
    }
    int CompareIgnoreCase(const char* a, const char* b) override {
        compared.push_back(std::string(a) + "|" + b);
        for (;; ++a, ++b) {
            const int x = std::tolower(static_cast<unsigned char>(*a));
            const int y = std::tolower(static_cast<unsigned char>(*b));
            if (x != y || x == 0) return x - y;
        }
    }

    std::vector<std::string> compared;  // "first text|second text"
};
