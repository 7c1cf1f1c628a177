// Unit files are line-based and systemd expands '%' specifiers in both settings written here,
// so every byte that could end a line or be read as syntax is escaped.
#include "platform/linux/unit_file.h"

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

}  // namespace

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
