// Unit files are line-based and systemd expands '%' specifiers in both settings written here,
// so every byte that could end a line or be read as syntax is escaped.
#include "platform/linux/unit_file.h"

#include <cstdint>
#include <cstdio>

namespace {

std::string HexEscape(unsigned char c) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", c);
    return text;
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A one-line value of a setting that takes no quoting: specifiers doubled, control bytes dropped.
std::string PlainValue(const std::string& text) {
    std::string value;
    for (unsigned char c : text) {
        if (IsControl(c)) continue;
        if (c == '%') value += '%';
        value += static_cast<char>(c);
    }
    return value;
}

// The length of the UTF-8 sequence that starts at text[0], 0 when it is not a whole, shortest,
// valid one.
size_t Utf8SequenceLength(const unsigned char* text, size_t left) {
    const unsigned char lead = text[0];
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint32_t value = 0;
    if ((lead & 0xE0) == 0xC0) length = 2, value = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0) length = 3, value = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0) length = 4, value = lead & 0x07;
    else return 0;
    if (left < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (text[i] & 0x3F);
    }
    static const uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kShortest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

bool ExecStartPathAccepted(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    const auto* text = reinterpret_cast<const unsigned char*>(path.data());
    for (size_t i = 0; i < path.size();) {
        const unsigned char c = text[i];
        if (IsControl(c) || c == '"' || c == '\'' || c == '\\') return false;
        const size_t length = Utf8SequenceLength(text + i, path.size() - i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string ExecStartWord(const std::string& path) {
    std::string word = "\"";
    for (unsigned char c : path) {
        if (c == '\\' || c == '"') {
            word += '\\';
            word += static_cast<char>(c);
        } else if (c == '%') {
            word += "%%";
        } else if (IsControl(c)) {
            word += HexEscape(c);
        } else {
            word += static_cast<char>(c);
        }
    }
    return word + "\"";
}

std::string UnitFileText(const std::string& displayName, const std::string& executablePath) {
    return "[Unit]\n"
           "Description=" + PlainValue(displayName) + "\n"
           "\n"
           "[Service]\n"
           "Type=notify\n"
           "ExecStart=" + ExecStartWord(executablePath) + "\n";
}
