// LinuxProfile: one pass over the file per call, line by line.
#include "platform/linux/profile.h"

#include <cstring>
#include <fstream>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string Trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

std::string Unquote(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// A signed decimal integer up to the first non-digit; false when no digit follows the sign.
// Digits beyond 32 bits wrap, as the value is 32 bits wide.
bool ParseSigned(const std::string& text, int32_t& result) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    uint32_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = magnitude * 10u + static_cast<uint32_t>(text[i] - '0');
    result = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
    return true;
}

uint32_t CopyCut(const char* text, size_t length, char* buffer, uint32_t size) {
    if (size == 0) return 0;
    if (length > size - 1) length = size - 1;
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return static_cast<uint32_t>(length);
}

}  // namespace

bool LinuxProfile::FindValue(const char* section, const char* key, const char* path,
                             std::string& value) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    bool inSection = false;
    std::string line;
    while (std::getline(file, line)) {
        const std::string text = Trim(line);
        if (text.empty() || text[0] == ';') continue;
        if (text[0] == '[') {
            if (inSection) return false;  // only the first section of the name is read
            const size_t close = text.find(']');
            inSection = close != std::string::npos &&
                        EqualIgnoringCase(Trim(text.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) continue;
        const size_t equals = text.find('=');
        if (equals == std::string::npos) continue;
        if (!EqualIgnoringCase(Trim(text.substr(0, equals)), key)) continue;
        value = Unquote(Trim(text.substr(equals + 1)));
        return true;
    }
    return false;
}

int32_t LinuxProfile::GetInt(const char* section, const char* key, int32_t defaultValue,
                             const char* path) {
    std::string value;
    int32_t result = 0;
    if (!FindValue(section, key, path, value) || !ParseSigned(value, result)) return defaultValue;
    return result;
}

uint32_t LinuxProfile::GetString(const char* section, const char* key, const char* defaultValue,
                                 char* buffer, uint32_t size, const char* path) {
    std::string value;
    if (FindValue(section, key, path, value)) return CopyCut(value.data(), value.size(), buffer, size);
    const char* fallback = defaultValue != nullptr ? defaultValue : "";
    return CopyCut(fallback, std::strlen(fallback), buffer, size);
}
