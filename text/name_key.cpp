// Name keys: the first characters of a name, folded by the platform's case rules.
#include "text/name_key.h"

#include <cstring>

#include "text/char_scan.h"

namespace {

// Room for the part of a name that a key is made from; a longer part is cut on a character
// boundary.
constexpr size_t kPartSize = 512;

// The bytes of `text` up to its last character when that one was cut short by the end of the
// text (a lead byte without its trail, an unfinished UTF-8 sequence); all of them otherwise.
size_t BytesBeforeCutCharacter(const NarrowCharset& charset, const char* text) {
    const size_t length = std::strlen(text);
    if (!charset.IsUtf8()) {
        size_t at = 0;
        for (size_t step; (step = charset.CharLength(text + at)) != 0; at += step) {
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
        const size_t wanted = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 1;
        return wanted > back ? length - back : length;
    }
    return length;
}

}  // namespace

size_t NameKey(Text& text, const char* name, size_t maxChars, char* key, size_t size) {
    if (size == 0) return 0;
    const NarrowCharset charset = text.Charset();
    char part[kPartSize];
    const size_t bytes = BytesOfChars(charset, name, maxChars);
    CopyWithin(charset, part, bytes < sizeof part ? bytes + 1 : sizeof part, name);
    return text.FoldCase(part, key, static_cast<uint32_t>(size));
}

bool CutNameStandsFor(Text& text, const char* cutName, size_t cutBytes, const char* key) {
    const size_t length = std::strlen(cutName);
    if (length == 0) return false;
    char whole[kPartSize];
    const size_t keyLength = std::strlen(key);
    if (length < cutBytes) {
        NameKey(text, cutName, kPartSize, whole, sizeof whole);
        return std::strcmp(whole, key) == 0;
    }
    // Cut by the system: the key begins with the cut name's whole characters, and goes on
    // where a character was cut short.
    const NarrowCharset charset = text.Charset();
    const size_t kept = BytesBeforeCutCharacter(charset, cutName);
    char part[kPartSize];
    CopyWithin(charset, part, kept + 1 < sizeof part ? kept + 1 : sizeof part, cutName);
    const size_t partKey = NameKey(text, part, kPartSize, whole, sizeof whole);
    if (std::memcmp(whole, key, partKey < keyLength ? partKey : keyLength) != 0) return false;
    return kept < length ? keyLength > partKey : keyLength >= partKey;
}
