// The settings file's format as our own reader takes it, in bounded memory: the file is read in
// fixed chunks and each line is scanned byte by byte, so that a line of any length costs no more
// than the kept part of its name and value. Standard C++ only; the backends read through it.
//
// Rules: a UTF-8 byte-order mark at the very start of the file is skipped. A line ends at LF; CR,
// blanks, tabs, FF and VT count as blank. A line whose first non-blank character is ';' is a
// comment. A line whose first non-blank character is '[' is a section line: its name is the text
// up to the first ']', trimmed; without a ']' it names no section. Any other line holding '=' is
// a key line: the key is the text before the first '=', the value the text after it, both
// trimmed, and a value enclosed in a pair of the same quote (" or ') loses them. A line without
// '=' is no key. Names and values are kept to their first kProfileKeep - 1 characters; what lies
// beyond is only counted.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/profile.h"

constexpr size_t kProfileKeep = 512;

// One section line or key line, as the scanner hands it over. The texts are not NUL-terminated
// and are valid only during the call.
struct ProfileEntry {
    bool isSection = false;  // a "[name]" line; otherwise a "key=value" line
    bool named = true;       // false for a section line without its ']'
    const char* name = nullptr;
    size_t nameLength = 0;  // the kept part
    bool nameCut = false;   // the name was longer than what is kept
    const char* value = nullptr;
    size_t valueLength = 0;  // the kept part, after the quotes are dropped
    bool valueCut = false;
};

namespace profile_format {

inline bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

inline char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when the kept name equals `text` ignoring ASCII case; a cut name equals nothing.
inline bool NameIs(const ProfileEntry& entry, const char* text) {
    if (entry.nameCut || !entry.named) return false;
    const size_t length = std::strlen(text);
    if (entry.nameLength != length) return false;
    for (size_t i = 0; i < length; ++i) {
        if (LowerAscii(entry.name[i]) != LowerAscii(text[i])) return false;
    }
    return true;
}

// A trimmed text collected byte by byte: the first kProfileKeep - 1 bytes are kept; the trimmed
// length and its last character are counted for the whole text.
struct Field {
    char kept[kProfileKeep];
    size_t length = 0;         // bytes taken since the first non-blank
    size_t trimmedLength = 0;  // up to and including the last non-blank
    char last = '\0';          // the last non-blank byte

    void Reset() {
        length = trimmedLength = 0;
        last = '\0';
    }
    void Take(unsigned char c) {
        if (length == 0 && IsBlank(c)) return;  // leading blanks
        if (length < kProfileKeep - 1) kept[length] = static_cast<char>(c);
        ++length;
        if (!IsBlank(c)) {
            trimmedLength = length;
            last = static_cast<char>(c);
        }
    }
    // Takes `count` bytes of which none is kept any more.
    void Pass(const unsigned char* bytes, size_t count) {
        for (size_t back = count; back > 0; --back) {
            if (IsBlank(bytes[back - 1])) continue;
            trimmedLength = length + back;
            last = static_cast<char>(bytes[back - 1]);
            break;
        }
        length += count;
    }
    void Hand(const char*& text, size_t& kept_, bool& cut) const {
        text = kept;
        kept_ = trimmedLength < kProfileKeep - 1 ? trimmedLength : kProfileKeep - 1;
        cut = trimmedLength > kept_;
    }
};

// The Win32-style error of a failed fopen.
inline uint32_t OpenError(int error) {
    if (error == ENOENT || error == ENOTDIR) return 2;                   // file not found
    if (error == EACCES || error == EPERM || error == EISDIR) return 5;  // access denied
    return 30;                                                           // read fault
}

}  // namespace profile_format

// Scans the file at `path` and calls onEntry(const ProfileEntry&) for each section line and key
// line in order, until it returns false. Returns 0, or the error of opening or reading the file:
// 2 when it is missing, 5 when access is refused or it is a directory, 30 for any other failure.
template <typename OnEntry>
uint32_t ScanProfile(const char* path, OnEntry&& onEntry) {
    using namespace profile_format;
    if (path == nullptr || path[0] == '\0') return 2;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return OpenError(errno);

    enum class State { Start, Skip, Section, Key, Value };
    State state = State::Start;
    Field name;
    Field value;
    bool stopped = false;

    const auto finishLine = [&](bool sectionClosed) {
        ProfileEntry entry;
        if (state == State::Section) {
            entry.isSection = true;
            entry.named = sectionClosed;
            name.Hand(entry.name, entry.nameLength, entry.nameCut);
        } else if (state == State::Value) {
            name.Hand(entry.name, entry.nameLength, entry.nameCut);
            value.Hand(entry.value, entry.valueLength, entry.valueCut);
            const char first = value.kept[0];
            const bool quote = first == '"' || first == '\'';
            if (value.trimmedLength >= 2 && quote && value.last == first) {
                // The quotes go: the text between them; the kept part loses its first byte.
                const size_t inner = value.trimmedLength - 2;
                entry.value = value.kept + 1;
                entry.valueLength = inner < kProfileKeep - 2 ? inner : kProfileKeep - 2;
                entry.valueCut = inner > entry.valueLength;
            }
        } else {
            return;
        }
        if (!onEntry(static_cast<const ProfileEntry&>(entry))) stopped = true;
    };

    unsigned char chunk[4096];
    bool atFileStart = true;
    size_t got;
    while (!stopped && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        size_t i = 0;
        if (atFileStart) {
            atFileStart = false;
            if (got >= 3 && chunk[0] == 0xEF && chunk[1] == 0xBB && chunk[2] == 0xBF) i = 3;
        }
        for (; i < got && !stopped; ++i) {
            // The rest of a comment, or of a value beyond what is kept, is passed over at the
            // speed of memchr: of such a value only its trimmed length and last byte count.
            const bool valueFull = state == State::Value && value.length >= kProfileKeep - 1;
            if (state == State::Skip || valueFull) {
                const void* lineEnd = std::memchr(chunk + i, '\n', got - i);
                const auto* endByte = static_cast<const unsigned char*>(lineEnd);
                const size_t end = endByte != nullptr ? static_cast<size_t>(endByte - chunk) : got;
                if (valueFull) value.Pass(chunk + i, end - i);
                i = end;
                if (i == got) break;
            }
            const unsigned char c = chunk[i];
            if (c == '\n') {
                finishLine(false);
                state = State::Start;
                continue;
            }
            switch (state) {
            case State::Start:
                if (IsBlank(c)) break;
                name.Reset();
                value.Reset();
                if (c == ';') {
                    state = State::Skip;
                } else if (c == '[') {
                    state = State::Section;
                } else if (c == '=') {
                    state = State::Value;
                } else {
                    state = State::Key;
                    name.Take(c);
                }
                break;
            case State::Skip: break;
            case State::Section:
                if (c == ']') {
                    finishLine(true);
                    state = State::Skip;
                } else {
                    name.Take(c);
                }
                break;
            case State::Key:
                if (c == '=')
                    state = State::Value;
                else
                    name.Take(c);
                break;
            case State::Value: value.Take(c); break;
            }
        }
    }
    // A file that cannot be read (a directory, for one) is as one that cannot be opened.
    const uint32_t readError = std::ferror(file) ? OpenError(errno) : 0;
    if (!stopped && readError == 0) finishLine(false);  // a last line without its LF
    std::fclose(file);
    return readError;
}

// The Profile facility on top of the scanner: every call reads the file anew. Both platforms'
// backends are this reader, so a file reads the same on each.
class ScannedProfile : public Profile {
public:
    int32_t GetInt(const char* section, const char* key, int32_t defaultValue,
                   const char* path) override {
        char text[kProfileKeep];
        bool found = false;
        Find(section, key, path, [&](const ProfileEntry& entry) {
            found = true;
            Copy(entry.value, entry.valueLength, text, sizeof text);
        });
        int32_t result = 0;
        return found && ParseSigned(text, result) ? result : defaultValue;
    }

    uint32_t GetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                       uint32_t size, const char* path) override {
        uint32_t copied = 0;
        bool found = false;
        Find(section, key, path, [&](const ProfileEntry& entry) {
            found = true;
            copied = Copy(entry.value, entry.valueLength, buffer, size);
        });
        if (found) return copied;
        const char* fallback = defaultValue != nullptr ? defaultValue : "";
        return Copy(fallback, std::strlen(fallback), buffer, size);
    }

    uint32_t FileStatus(const char* path) override {
        return ScanProfile(path, [](const ProfileEntry&) { return false; });
    }

    bool HasSection(const char* section, const char* path) override {
        bool found = false;
        ScanProfile(path, [&](const ProfileEntry& entry) {
            if (entry.isSection && profile_format::NameIs(entry, section)) found = true;
            return !found;
        });
        return found;
    }

    bool HasKey(const char* section, const char* key, const char* path) override {
        bool found = false;
        Find(section, key, path, [&](const ProfileEntry&) { found = true; });
        return found;
    }

    uint32_t GetKeyNames(const char* section, char* buffer, uint32_t size,
                         const char* path) override {
        if (buffer == nullptr || size == 0) return 0;
        uint32_t used = 0;  // characters of the list so far, each name's NUL included
        buffer[0] = '\0';
        InSection(section, path, [&](const ProfileEntry& entry) {
            if (entry.nameLength == 0 || Listed(buffer, used, entry)) return true;
            if (used + entry.nameLength + 2 > size) return false;  // name, its NUL, the last NUL
            std::memcpy(buffer + used, entry.name, entry.nameLength);
            used += static_cast<uint32_t>(entry.nameLength);
            buffer[used++] = '\0';
            buffer[used] = '\0';
            return true;
        });
        return used;
    }

private:
    // Calls onKey(entry) for each key line of the section's first occurrence until it returns
    // false.
    template <typename OnKey>
    static void InSection(const char* section, const char* path, OnKey&& onKey) {
        bool inSection = false;
        bool seen = false;
        ScanProfile(path, [&](const ProfileEntry& entry) {
            if (entry.isSection) {
                if (inSection) return false;  // only the first section of the name is read
                inSection = !seen && profile_format::NameIs(entry, section);
                seen = seen || inSection;
                return true;
            }
            return !inSection || onKey(entry);
        });
    }

    // Calls onValue(entry) for the key's first occurrence in the section, if any.
    template <typename OnValue>
    static void Find(const char* section, const char* key, const char* path, OnValue&& onValue) {
        InSection(section, path, [&](const ProfileEntry& entry) {
            if (!profile_format::NameIs(entry, key)) return true;
            onValue(entry);
            return false;
        });
    }

    static bool Listed(const char* list, uint32_t used, const ProfileEntry& entry) {
        for (uint32_t at = 0; at < used; at += static_cast<uint32_t>(std::strlen(list + at)) + 1) {
            ProfileEntry listed;
            listed.name = list + at;
            listed.nameLength = std::strlen(list + at);
            char name[kProfileKeep];
            Copy(entry.name, entry.nameLength, name, sizeof name);
            if (profile_format::NameIs(listed, name)) return true;
        }
        return false;
    }

    static uint32_t Copy(const char* text, size_t length, char* buffer, uint32_t size) {
        if (buffer == nullptr || size == 0) return 0;
        if (length > size - 1) length = size - 1;
        if (length > 0) std::memcpy(buffer, text, length);
        buffer[length] = '\0';
        return static_cast<uint32_t>(length);
    }

    // A signed decimal integer up to the first non-digit; false when no digit follows the sign
    // or when the number does not fit a signed 32-bit integer.
    static bool ParseSigned(const char* text, int32_t& result) {
        const char* p = text;
        bool negative = false;
        if (*p == '-' || *p == '+') negative = *p++ == '-';
        if (*p < '0' || *p > '9') return false;
        const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
        uint64_t magnitude = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            magnitude = magnitude * 10u + static_cast<uint64_t>(*p - '0');
            if (magnitude > limit) return false;
        }
        result = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude)
                                               : static_cast<int64_t>(magnitude));
        return true;
    }
};
