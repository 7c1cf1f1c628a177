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

void MakeCutNameKey(Text& text, const char* cutName, size_t cutBytes, CutNameKey& cutKey) {
    const size_t length = std::strlen(cutName);
    cutKey.cut = length >= cutBytes;
    const size_t kept = cutKey.cut ? BytesOfWholeChars(text.Charset(), cutName) : length;
    cutKey.partial = kept < length;
    char part[kPartSize];
    CopyWithin(text.Charset(), part, kept + 1 < sizeof part ? kept + 1 : sizeof part, cutName);
    cutKey.length = NameKey(text, part, kPartSize, cutKey.key, sizeof cutKey.key);
}

bool StandsFor(const CutNameKey& cutKey, const char* key) {
    if (cutKey.length == 0 && !cutKey.partial) return false;
    const size_t keyLength = std::strlen(key);
    if (!cutKey.cut) return std::strcmp(cutKey.key, key) == 0;
    // Cut by the system: the key begins with the cut name's whole characters, and goes on
    // where a character was cut short.
    if (keyLength < cutKey.length || std::memcmp(cutKey.key, key, cutKey.length) != 0) return false;
    return cutKey.partial ? keyLength > cutKey.length : true;
}
