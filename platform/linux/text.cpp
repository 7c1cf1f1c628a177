// CharNext steps over one whole UTF-8 character; a malformed sequence counts a byte at a time,
// so the stepping never runs past the terminating NUL. CompareIgnoreCase (the switches) folds
// ASCII letters only; FoldCase (the names) folds by Unicode simple case folding.
#include "platform/linux/text.h"

#include "text/ascii_case.h"
#include "text/case_folding.h"

namespace {

// The length that a lead byte announces: 1 for ASCII and for bytes that cannot lead.
int SequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

int FoldAscii(char c) { return static_cast<unsigned char>(LowerAscii(c)); }

}  // namespace

const char* LinuxText::CharNext(const char* position) {
    if (*position == '\0') return position;
    const int length = SequenceLength(static_cast<unsigned char>(*position));
    int step = 1;
    while (step < length && IsContinuation(position[step])) ++step;
    return step == length ? position + length : position + 1;
}

int LinuxText::CompareIgnoreCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int x = FoldAscii(*a);
        const int y = FoldAscii(*b);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

NarrowCharset LinuxText::Charset() { return NarrowCharset::Utf8(); }

uint32_t LinuxText::FoldCase(const char* text, char* out, uint32_t size) {
    return static_cast<uint32_t>(FoldUtf8(text, out, size));
}
