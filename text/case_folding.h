// Unicode simple case folding (the C and S mappings of CaseFolding.txt): every code point maps
// to one code point, so a folded text has as many characters as the text. Two texts are equal
// ignoring case when their foldings are equal.
#pragma once

#include <cstddef>
#include <cstdint>

// The simple case folding of one code point; the code point itself when it has none.
uint32_t FoldCodePoint(uint32_t codePoint);

// Writes the simple case folding of the UTF-8 `text` to `out` (`size` bytes with its NUL) and
// returns its length. Bytes that form no well-formed sequence are copied as they are. A folding
// that does not fit is cut on a character boundary.
size_t FoldUtf8(const char* text, char* out, size_t size);
