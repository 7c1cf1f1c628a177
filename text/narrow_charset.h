// NarrowCharset: the shape of a narrow charset, which is all that a byte scan needs to step over
// whole characters: UTF-8 (the Linux platform's), a code page whose lead bytes take the next byte
// with them (Shift-JIS, code page 932, the ANSI code page of Japanese Windows), or a code page of
// single bytes. Standard C++ only: the core and the backends both use it.
#pragma once

#include <cstddef>
#include <cstdint>

class NarrowCharset {
public:
    static NarrowCharset Utf8();
    // Code page 932: lead bytes 0x81-0x9F and 0xE0-0xFC.
    static NarrowCharset ShiftJis();
    static NarrowCharset SingleByte();
    // A double-byte code page; `ranges` holds `pairs` pairs of first and last lead byte.
    static NarrowCharset DoubleByte(const unsigned char* ranges, size_t pairs);

    bool IsUtf8() const { return utf8_; }
    bool IsLeadByte(unsigned char byte) const { return (lead_[byte >> 5] >> (byte & 31)) & 1u; }

    // The bytes of the character that starts at `text`: 0 at the NUL, otherwise 1 to 4, never
    // past a NUL. A byte that starts no whole character (a lead byte without its trail, a
    // malformed UTF-8 sequence) is a character of its own.
    size_t CharLength(const char* text) const;

private:
    bool utf8_ = false;
    uint32_t lead_[8] = {};
};

// The code point of the well-formed UTF-8 sequence at `text` (no overlong form, no surrogate,
// nothing beyond U+10FFFF) and its length in bytes; 0 when none starts there.
size_t DecodeUtf8(const char* text, uint32_t& codePoint);
// Writes the UTF-8 form of `codePoint` (at most 4 bytes) to `out`; returns its length.
size_t EncodeUtf8(uint32_t codePoint, char* out);
