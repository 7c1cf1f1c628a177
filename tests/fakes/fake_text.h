// FakeText: a narrow charset of the test's choice. By default a double-byte charset like code
// page 932 (lead bytes 0x81-0x9F and 0xE0-0xFC take the next byte with them), whose case rules
// are those of code page 932's letters: ASCII, full-width Latin, Greek and Cyrillic; with
// NarrowCharset::Utf8(), the Linux platform's UTF-8 and Unicode simple case folding. The
// switches compare by an ASCII case-insensitive comparison. Every comparison is recorded with its
// first text, so a test sees which candidates were tried.
#pragma once

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text.h"
#include "text/case_folding.h"
#include "text/char_scan.h"

class FakeText : public Text {
public:
    FakeText() = default;
    explicit FakeText(NarrowCharset charset) : charset(charset) {}

    const char* CharNext(const char* position) override {
        return position + charset.CharLength(position);
    }
    int CompareIgnoreCase(const char* a, const char* b) override {
        compared.push_back(std::string(a) + "|" + b);
        for (;; ++a, ++b) {
            const int x = std::tolower(static_cast<unsigned char>(*a));
            const int y = std::tolower(static_cast<unsigned char>(*b));
            if (x != y || x == 0) return x - y;
        }
    }
    NarrowCharset Charset() override { return charset; }
    uint32_t FoldCase(const char* text, char* out, uint32_t size) override {
        if (charset.IsUtf8()) return static_cast<uint32_t>(FoldUtf8(text, out, size));
        std::string folded;
        for (size_t step; (step = charset.CharLength(text)) != 0; text += step) {
            const auto lead = static_cast<unsigned char>(text[0]);
            if (step == 1) {
                folded += static_cast<char>(lead >= 'A' && lead <= 'Z' ? lead + 32 : lead);
                continue;
            }
            const unsigned code = lead << 8 | static_cast<unsigned char>(text[1]);
            const unsigned lower = LowerDoubleByte(code);
            folded += static_cast<char>(lower >> 8);
            folded += static_cast<char>(lower & 0xFF);
        }
        CopyWithin(charset, out, size, folded.c_str());
        return static_cast<uint32_t>(std::strlen(out));
    }

    std::vector<std::string> compared;  // "first text|second text"
    NarrowCharset charset = NarrowCharset::ShiftJis();

private:
    // The capital letters of code page 932 and their small letters.
    static unsigned LowerDoubleByte(unsigned code) {
        if (code >= 0x8260 && code <= 0x8279) return code + 0x21;  // Ａ-Ｚ: ａ-ｚ
        if (code >= 0x839F && code <= 0x83B6) return code + 0x20;  // Α-Ω: α-ω
        if (code >= 0x8440 && code <= 0x844E) return code + 0x30;  // А-Н: а-н
        if (code >= 0x844F && code <= 0x8460) return code + 0x31;  // О-Я: о-я (0x847F unused)
        return code;
    }
};
