// Byte scans of narrow texts, a whole character at a time.
#include "text/char_scan.h"

#include <cstring>

size_t CountChars(const NarrowCharset& charset, const char* text) {
    size_t count = 0;
    for (size_t step; (step = charset.CharLength(text)) != 0; text += step) ++count;
    return count;
}

size_t BytesOfChars(const NarrowCharset& charset, const char* text, size_t maxChars) {
    size_t bytes = 0;
    // The count is tested before the next character is measured, so a `maxChars` of 0 gives 0
    // bytes.
    for (size_t count = 0, step; count < maxChars && (step = charset.CharLength(text + bytes)) != 0;
         ++count)
        bytes += step;
    return bytes;
}

bool CutToChars(const NarrowCharset& charset, char* text, size_t maxChars) {
    const size_t bytes = BytesOfChars(charset, text, maxChars);
    // Landing on the terminator means nothing lies beyond the limit, so the text stays untouched.
    if (text[bytes] == '\0') return false;
    text[bytes] = '\0';
    return true;
}

size_t BytesWithin(const NarrowCharset& charset, const char* text, size_t maxBytes) {
    size_t bytes = 0;
    // A character is added only if it fits whole: three-byte characters with a `maxBytes` of 4
    // give 3.
    for (size_t step; (step = charset.CharLength(text + bytes)) != 0 && bytes + step <= maxBytes;)
        bytes += step;
    return bytes;
}

size_t BytesOfWholeChars(const NarrowCharset& charset, const char* text) {
    const size_t length = std::strlen(text);
    if (!charset.IsUtf8()) {
        size_t at = 0;
        for (size_t step; (step = charset.CharLength(text + at)) != 0; at += step) {
            // Only a lone lead byte at the very end counts as cut short; one earlier in the text
            // is stepped over.
            if (step == 1 && charset.IsLeadByte(static_cast<unsigned char>(text[at])) &&
                at + 1 == length)
                return at;
        }
        return length;
    }
    // A lead byte among the last three, followed only by continuation bytes to the end, fewer
    // than it announces.
    for (size_t back = 1; back <= 3 && back <= length; ++back) {
        const unsigned char byte = static_cast<unsigned char>(text[length - back]);
        if ((byte & 0xC0) == 0x80) continue;
        // For a text ending in E3 81, the second step back finds E3, which wants 3 bytes but has
        // 2, so both are dropped.
        const size_t wanted = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 1;
        return wanted > back ? length - back : length;
    }
    // Reached when the text is empty or its last bytes, up to three, are all continuation bytes,
    // as after a complete four-byte character.
    return length;
}

void CopyWithin(const NarrowCharset& charset, char* out, size_t size, const char* text) {
    if (size == 0) return;
    const size_t bytes = BytesWithin(charset, text, size - 1);
    // `memmove` allows `out` and `text` to overlap, so a text can be cut in place.
    std::memmove(out, text, bytes);
    out[bytes] = '\0';
}

const char* AfterLastOf(const NarrowCharset& charset, const char* text, const char* separators) {
    const char* after = text;
    for (size_t step; (step = charset.CharLength(text)) != 0; text += step) {
        // A separator at the very end leaves `after` on the terminator, giving an empty text.
        if (step == 1 && std::strchr(separators, *text) != nullptr) after = text + 1;
    }
    return after;
}
