// NarrowCharset: the lead bytes of a code page, and well-formed UTF-8 sequences.
#include "text/narrow_charset.h"

namespace {

// Measures characters in narrow text so that a scan can step over them whole. The factories set
// either a UTF-8 flag or bits in a 256-bit table of lead bytes, and a charset with neither treats
// each byte as one character. CharLength chooses by that state: it decodes the sequence for UTF-8
// and otherwise looks up the first byte. DecodeUtf8 and EncodeUtf8 need no charset.
void MarkLeads(uint32_t (&lead)[8], unsigned first, unsigned last) {
    for (unsigned byte = first; byte <= last && byte < 256; ++byte)
        lead[byte >> 5] |= 1u << (byte & 31);
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

NarrowCharset NarrowCharset::Utf8() {
    NarrowCharset charset;
    charset.utf8_ = true;
    return charset;
}

NarrowCharset NarrowCharset::ShiftJis() {
    const unsigned char ranges[] = {0x81, 0x9F, 0xE0, 0xFC};
    return DoubleByte(ranges, 2);
}

NarrowCharset NarrowCharset::SingleByte() { return NarrowCharset(); }

NarrowCharset NarrowCharset::DoubleByte(const unsigned char* ranges, size_t pairs) {
    NarrowCharset charset;
    for (size_t i = 0; i < pairs; ++i) MarkLeads(charset.lead_, ranges[2 * i], ranges[2 * i + 1]);
    return charset;
}

size_t NarrowCharset::CharLength(const char* text) const {
    if (text[0] == '\0') return 0;
    if (utf8_) {
        uint32_t codePoint = 0;
        const size_t length = DecodeUtf8(text, codePoint);
        // A malformed byte counts as one, so a scan still advances.
        return length != 0 ? length : 1;
    }
    // Without the NUL test, a lead byte at the end of the text would carry the scan past the
    // terminator.
    return IsLeadByte(static_cast<unsigned char>(text[0])) && text[1] != '\0' ? 2 : 1;
}

size_t DecodeUtf8(const char* text, uint32_t& codePoint) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const unsigned char lead = bytes[0];
    if (lead < 0x80) {
        codePoint = lead;
        return lead != 0 ? 1 : 0;
    }
    size_t length;
    uint32_t value;
    uint32_t least;  // the smallest code point of this length: below it the form is overlong
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of code points below
    // 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        // Stopping at the first bad byte also keeps a truncated sequence from being read past its
        // NUL.
        if (!IsContinuation(bytes[i])) return 0;  // the NUL included
        value = (value << 6) | (bytes[i] & 0x3Fu);
    }
    // E0 80 80 gives 0, below 0x800, and F4 90 80 80 gives 0x110000; both fail, leaving codePoint
    // unchanged.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    codePoint = value;
    return length;
}

// No NUL is written after the bytes.
size_t EncodeUtf8(uint32_t codePoint, char* out) {
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    if (codePoint < 0x80) {
        bytes[0] = static_cast<unsigned char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        bytes[0] = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
        bytes[1] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        // U+20AC becomes E2 82 AC.
        bytes[0] = static_cast<unsigned char>(0xE0 | (codePoint >> 12));
        bytes[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
    bytes[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
    bytes[2] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
    bytes[3] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    return 4;
}
