// Name keys: the first characters of a name, folded by the platform's case rules.
#include "text/name_key.h"

#include <cstring>

#include "text/char_scan.h"

namespace {

// Room for the part of a name that a key is made from; a longer part is cut on a character
// boundary.
constexpr size_t kPartSize = 512;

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
    const size_t kept = BytesOfWholeChars(charset, cutName);
    char part[kPartSize];
    CopyWithin(charset, part, kept + 1 < sizeof part ? kept + 1 : sizeof part, cutName);
    const size_t partKey = NameKey(text, part, kPartSize, whole, sizeof whole);
    if (std::memcmp(whole, key, partKey < keyLength ? partKey : keyLength) != 0) return false;
    return kept < length ? keyLength > partKey : keyLength >= partKey;
}
