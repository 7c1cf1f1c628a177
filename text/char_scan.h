// Byte scans of narrow texts that step over whole characters: counting, cutting, finding the
// base name after a separator. A Shift-JIS trail byte may be 0x5C ('\\') or a letter, a UTF-8
// character may take four bytes: each scan here moves a whole character at a time, so that no
// trail byte is taken for a character of its own and no text is cut inside a character.
#pragma once

#include <cstddef>

#include "text/narrow_charset.h"

// The characters of `text`.
size_t CountChars(const NarrowCharset& charset, const char* text);

// The bytes of the first `maxChars` characters of `text` (all of it when it has fewer).
size_t BytesOfChars(const NarrowCharset& charset, const char* text, size_t maxChars);

// Ends `text` after its first `maxChars` characters; true when characters were cut off.
bool CutToChars(const NarrowCharset& charset, char* text, size_t maxChars);

// The bytes of the longest start of `text` of at most `maxBytes` bytes that ends on a character
// boundary.
size_t BytesWithin(const NarrowCharset& charset, const char* text, size_t maxBytes);

// The bytes of `text` before its last character when the end of the text cut that one short (a
// lead byte without its trail, an unfinished UTF-8 sequence): what a cut by bytes (the system's,
// or a formatted buffer's) left whole. All of them otherwise.
size_t BytesOfWholeChars(const NarrowCharset& charset, const char* text);

// Copies the start of `text` that fits `size` bytes with its NUL, cut on a character boundary.
void CopyWithin(const NarrowCharset& charset, char* out, size_t size, const char* text);

// Where the text after the last of the single-byte characters `separators` begins; `text` itself
// when it holds none of them. A trail byte equal to a separator is no separator.
const char* AfterLastOf(const NarrowCharset& charset, const char* text, const char* separators);
