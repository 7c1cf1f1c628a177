// The settings file's format as our own reader takes it, in bounded memory: the file is read in
// fixed chunks, decoded character by character and scanned line by line, so that a line of any
// length costs no more than the kept part of its name and value. Standard C++ only; each backend
// gives it the platform's charset (ProfileCharset) and its check that the path is a plain file.
// An implementation that the backends share: their include views reach platform/shared/, the
// core's does not.
//
// Encoding: a byte-order mark at the very start chooses UTF-8, UTF-16 LE or UTF-16 BE (the mark
// is no part of the first line). Without one, a file that is valid UTF-8 is read as UTF-8, any
// other as the platform's legacy code page (Shift-JIS). The texts are handed over in the
// platform's narrow charset.
//
// Lines: a line ends at LF, CR LF or CR alone. Blanks are space, tab, VT, FF and the DOS end of
// file (0x1A); a line is trimmed of them. A line whose first character is ';' is a comment.
// A line whose first character is '[' and that holds a ']' is a section line: its name is the
// text up to the last ']', trimmed. Any other line is a key line: the key is the text before
// the first '=', the value the text after it, both trimmed, and a value enclosed in a pair of the
// same quote (" or ') loses them; a line without '=' is a key without a value, which keeps the
// name from being read in a later line. A NUL ends the name's or the value's text. Names and
// values are kept to their first kProfileKeep - 1 bytes, cut on a character's boundary; what lies
// beyond is only counted. These are the rules of the system's private-profile calls.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/profile.h"
#include "text/ascii_case.h"

// What a backend gives the reader: its file check and the platform's charsets.
class ProfileCharset {
public:
    // 0 when `path` names a regular file; 2 when it is missing, 5 when access is refused or it is
    // a directory, kProfileNotRegularFile for any other kind of file (a FIFO, a device).
    virtual uint32_t CheckFile(const char* path) = 0;
    // One character of the legacy code page at `bytes` (`available` of them, at least one): sets
    // its length in bytes (1 or 2) and its code point. A lead byte takes the byte after it
    // whatever that is, a line end included, as the system's conversion does. False when the
    // bytes are no character of the code page; the code point is then the system's stand-in.
    virtual bool DecodeLegacy(const unsigned char* bytes, size_t available, size_t& length,
                              char32_t& code) = 0;
    // The character in the platform's narrow charset, into `out` (room for 4 bytes): its length,
    // 0 when the charset has no such character.
    virtual size_t EncodeNarrow(char32_t code, char* out) = 0;

protected:
    ~ProfileCharset() = default;
};

// One section line or key line, as the scanner hands it over. The texts are not NUL-terminated
// and are valid only during the call.
struct ProfileEntry {
    uint32_t line = 0;         // counted from 1
    bool isSection = false;    // a "[name]" line; otherwise a key line
    bool hasValue = true;      // false for a key line without '='
    bool bracketed = false;    // a key line that begins with '[' (a section line without ']')
    bool invisible = false;    // a control or invisible character in the name or the value
    bool undecodable = false;  // bytes that are no character, or one the narrow charset lacks
    const char* name = nullptr;
    size_t nameLength = 0;  // the kept part
    bool nameCut = false;   // the name was longer than what is kept
    const char* value = nullptr;
    size_t valueLength = 0;  // the kept part, after the quotes are dropped
    bool valueCut = false;
};

namespace profile_format {

inline bool IsBlank(char32_t c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == 0x1A;
}

// Characters that show as nothing, or not as themselves, in an editor: the C0 and C1 controls,
// the byte-order mark, the zero-width and direction marks.
inline bool IsInvisible(char32_t c) {
    return (c < 0x20 && c != '\t') || (c >= 0x7F && c < 0xA0) || c == 0xAD || c == 0xFEFF ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2064);
}

// True when the kept name equals `text` ignoring ASCII case; a cut name equals nothing.
inline bool NameIs(const ProfileEntry& entry, const char* text) {
    return !entry.nameCut && EqualIgnoringAsciiCase(entry.name, entry.nameLength, text);
}

// The Win32-style error of a failed fopen.
inline uint32_t OpenError(int error) {
    if (error == ENOENT || error == ENOTDIR) return 2;                   // file not found
    if (error == EACCES || error == EPERM || error == EISDIR) return 5;  // access denied
    return 30;                                                           // read fault
}

enum class Encoding { Utf8, Utf16Le, Utf16Be, Legacy };

// The length of the UTF-8 sequence at `p` (`n` bytes available) and its code point; 0 when the
// bytes are no valid sequence (an overlong form, a surrogate, beyond U+10FFFF, cut short).
inline size_t DecodeUtf8(const unsigned char* p, size_t n, char32_t& code) {
    const unsigned char b = p[0];
    size_t length;
    char32_t min;
    if (b < 0x80) {
        code = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        length = 2, code = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, code = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, code = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (n < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Puts the code point into `out` as UTF-8; returns its length.
inline size_t EncodeUtf8(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// A trimmed text collected character by character: the first kProfileKeep - 1 bytes are kept,
// whole characters only; beyond them, only whether a non-blank followed is counted. A NUL stops
// the taking: what follows it on the line is no part of the text.
struct Field {
    char kept[kProfileKeep];
    size_t length = 0;         // bytes kept since the first non-blank
    size_t trimmedLength = 0;  // kept bytes up to and including the last non-blank
    bool started = false;
    bool full = false;     // a character did not fit
    bool cut = false;      // a non-blank character was not kept
    bool stopped = false;  // a NUL was met
    char32_t first = 0;    // the first and last non-blank characters
    char32_t last = 0;

    void Reset() {
        length = trimmedLength = 0;
        started = full = cut = stopped = false;
        first = last = 0;
    }
    void Take(char32_t c, const char* bytes, size_t count) {
        if (c == 0 && !stopped) {
            // The blanks before the NUL stay: the line's end, where trimming happens, is
            // beyond it.
            stopped = true;
            if (started && !full) trimmedLength = length;
            return;
        }
        if (stopped) return;
        if (!started && IsBlank(c)) return;  // leading blanks
        if (!started) first = c;
        started = true;
        if (!full && length + count <= kProfileKeep - 1) {
            std::memcpy(kept + length, bytes, count);
            length += count;
            if (!IsBlank(c)) trimmedLength = length, last = c;
            return;
        }
        full = true;
        if (!IsBlank(c)) cut = true, last = c;
    }
};

// The scanner's state over the characters of one file.
template <typename OnEntry>
class LineScanner {
public:
    explicit LineScanner(OnEntry& onEntry) : onEntry_(onEntry) {}
    bool stopped() const { return stopped_; }

    // One character: its code point, its bytes in the narrow charset, whether it was decoded.
    void Take(char32_t c, const char* bytes, size_t count, bool decoded) {
        if (c == '\r' || c == '\n') {
            const bool crLf = c == '\n' && afterCr_;
            afterCr_ = c == '\r';
            if (!crLf) EndLine();  // the LF of a CR LF ends nothing more
            return;
        }
        afterCr_ = false;
        if (state_ == State::Start) {
            if (IsBlank(c)) return;
            name_.Reset();
            value_.Reset();
            equalsAt_ = sectionEnd_ = 0;
            sectionCut_ = sectionAtNul_ = invisible_ = undecodable_ = false;
            state_ = c == ';' ? State::Comment : c == '[' ? State::Bracket : State::Key;
        }
        if (state_ == State::Comment) return;
        if (!decoded) undecodable_ = true;
        if (IsInvisible(c)) invisible_ = true;
        if (state_ == State::Key && c == '=') {
            state_ = State::Value;
            return;
        }
        if (state_ == State::Value) {
            value_.Take(c, bytes, count);
            return;
        }
        // A line that begins with '[' is kept whole in the name, for whether it is a section
        // line is known only at its end: the last ']' ends a section's name.
        if (state_ == State::Bracket && !name_.stopped && !name_.full) {
            if (c == '=' && equalsAt_ == 0) equalsAt_ = name_.length;
            if (c == ']') sectionEnd_ = name_.length, sectionCut_ = sectionAtNul_ = false;
        }
        if (state_ == State::Bracket && c == ']' && name_.full) sectionCut_ = true;
        // A ']' after a NUL still closes the section; its name ends at the NUL.
        if (state_ == State::Bracket && c == ']' && name_.stopped)
            sectionEnd_ = name_.length, sectionAtNul_ = true;
        name_.Take(c, bytes, count);
    }

    void EndLine() {
        ++line_;
        const State state = state_;
        state_ = State::Start;
        if (state == State::Start || state == State::Comment) return;
        ProfileEntry entry;
        entry.line = line_;
        entry.invisible = invisible_;
        entry.undecodable = undecodable_;
        if (state == State::Bracket && (sectionEnd_ > 0 || sectionCut_)) {
            entry.isSection = true;
            Slice(name_.kept, 1, sectionEnd_, entry.name, entry.nameLength);
            // A name that ends at a NUL keeps the blanks before it.
            if (sectionAtNul_) entry.nameLength = name_.kept + sectionEnd_ - entry.name;
            entry.nameCut = sectionCut_;
        } else if (state == State::Bracket) {
            entry.bracketed = true;
            entry.hasValue = equalsAt_ > 0;
            const size_t nameEnd = entry.hasValue ? equalsAt_ : name_.trimmedLength;
            Slice(name_.kept, 0, nameEnd, entry.name, entry.nameLength);
            entry.nameCut = !entry.hasValue && name_.cut;
            if (entry.hasValue) {
                Slice(name_.kept, equalsAt_ + 1, name_.trimmedLength, entry.value,
                      entry.valueLength);
                entry.valueCut = name_.cut;
                Unquote(entry, entry.valueLength > 0 ? entry.value[entry.valueLength - 1] : 0);
            }
        } else {
            entry.name = name_.kept;
            entry.nameLength = name_.trimmedLength;
            entry.nameCut = name_.cut;
            entry.hasValue = state == State::Value;
            if (entry.hasValue) {
                entry.value = value_.kept;
                entry.valueLength = value_.trimmedLength;
                entry.valueCut = value_.cut;
                // A value that ends at a NUL ends in whatever came before it, blank or not.
                const bool atNul = value_.stopped && entry.valueLength > 0;
                Unquote(entry, atNul
                                   ? static_cast<unsigned char>(value_.kept[entry.valueLength - 1])
                                   : value_.last);
            }
        }
        if (!onEntry_(static_cast<const ProfileEntry&>(entry))) stopped_ = true;
    }

    // The end of the file: a last line without its line end.
    void End() {
        if (state_ != State::Start && state_ != State::Comment) EndLine();
    }

private:
    enum class State { Start, Comment, Bracket, Key, Value };

    static bool IsBlankByte(char c) { return IsBlank(static_cast<unsigned char>(c)); }

    // The bytes from `begin` to `end` of `text`, trimmed.
    static void Slice(const char* text, size_t begin, size_t end, const char*& out,
                      size_t& length) {
        while (begin < end && IsBlankByte(text[begin])) ++begin;
        while (end > begin && IsBlankByte(text[end - 1])) --end;
        out = text + begin;
        length = end > begin ? end - begin : 0;
    }

    // A value enclosed in a pair of the same quote loses them; `last` is the value's last
    // character, also when it lies beyond the kept part.
    static void Unquote(ProfileEntry& entry, char32_t last) {
        if (entry.valueLength == 0) return;
        const char q = entry.value[0];
        if (q != '"' && q != '\'') return;
        if (last != static_cast<unsigned char>(q)) return;
        if (entry.valueCut) {
            ++entry.value, --entry.valueLength;  // the closing quote lies beyond the kept part
        } else if (entry.valueLength >= 2) {
            ++entry.value, entry.valueLength -= 2;
        }
    }

    OnEntry& onEntry_;
    State state_ = State::Start;
    Field name_;
    Field value_;
    size_t equalsAt_ = 0;        // of a bracketed line: where its first '=' lies in the kept name
    size_t sectionEnd_ = 0;      // of a bracketed line: where its last ']' lies; 0 for none
    bool sectionCut_ = false;    // the last ']' lies beyond the kept part
    bool sectionAtNul_ = false;  // the last ']' follows a NUL: the name ends at the NUL
    bool invisible_ = false;
    bool undecodable_ = false;
    bool afterCr_ = false;
    bool stopped_ = false;
    uint32_t line_ = 0;
};

// Reads the whole file once to tell whether it is valid UTF-8; false also when it cannot be read.
inline bool IsValidUtf8(std::FILE* file) {
    unsigned char buffer[4096 + 4];
    size_t have = 0;
    size_t got;
    while ((got = std::fread(buffer + have, 1, sizeof buffer - have, file)) > 0 || have > 0) {
        have += got;
        const bool end = got == 0;
        size_t i = 0;
        while (i < have) {
            char32_t code;
            const size_t length = DecodeUtf8(buffer + i, have - i, code);
            if (length == 0) {
                if (!end && have - i < 4) break;  // a sequence that the next read completes
                return false;
            }
            i += length;
        }
        std::memmove(buffer, buffer + i, have - i);
        have -= i;
        if (end && have > 0) return false;
        if (end) break;
    }
    return !std::ferror(file);
}

// Hands the scanner every character of the file, from `skip` bytes on, decoded as `encoding`.
template <typename Scanner>
void DecodeFile(std::FILE* file, Encoding encoding, ProfileCharset& charset, Scanner& scanner) {
    unsigned char buffer[4096 + 8];
    size_t have = 0;
    bool end = false;
    char narrow[8];
    while (!end && !scanner.stopped()) {
        const size_t got = std::fread(buffer + have, 1, sizeof buffer - have, file);
        end = got == 0;
        have += got;
        size_t i = 0;
        // Keep the last bytes for the next read unless the file ends: a character may straddle.
        const size_t reserve = end ? 0 : 4;
        while (i + reserve < have && i < have && !scanner.stopped()) {
            char32_t code = 0xFFFD;
            size_t length = 1;
            bool decoded = true;
            const size_t available = have - i;
            if (encoding == Encoding::Utf8) {
                length = DecodeUtf8(buffer + i, available, code);
                if (length == 0) length = 1, code = 0xFFFD, decoded = false;
            } else if (encoding == Encoding::Legacy) {
                decoded = charset.DecodeLegacy(buffer + i, available, length, code);
            } else {
                if (available < 2) {
                    length = available;
                    decoded = false;
                    code = 0xFFFD;
                } else {
                    const bool le = encoding == Encoding::Utf16Le;
                    const auto unit = [&](size_t at) {
                        return static_cast<char32_t>(le ? buffer[at] | buffer[at + 1] << 8
                                                        : buffer[at] << 8 | buffer[at + 1]);
                    };
                    code = unit(i);
                    length = 2;
                    if (code >= 0xD800 && code <= 0xDBFF && available >= 4) {
                        const char32_t low = unit(i + 2);
                        if (low >= 0xDC00 && low <= 0xDFFF) {
                            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                            length = 4;
                        }
                    }
                    if (code >= 0xD800 && code <= 0xDFFF) decoded = false, code = 0xFFFD;
                }
            }
            size_t count = charset.EncodeNarrow(code, narrow);
            if (count == 0) {
                // A character that the narrow charset lacks is handed over as '?', as the
                // system's conversion does, and marked.
                narrow[0] = '?';
                count = 1;
                decoded = false;
            }
            scanner.Take(code, narrow, count, decoded);
            i += length;
        }
        std::memmove(buffer, buffer + i, have - i);
        have -= i;
    }
}

}  // namespace profile_format

// What the scan found of the file as a whole.
struct ProfileScan {
    uint32_t error = 0;  // 0, or the error of opening or reading the file
    ProfileEncoding encoding = ProfileEncoding::Utf8;
};

// Scans the file at `path` and calls onEntry(const ProfileEntry&) for each section line and key
// line in order, until it returns false. The result's error: 0; 2 when the file is missing, 5
// when access is refused or it is a directory, kProfileNotRegularFile when it is no regular file,
// 30 for any other failure.
template <typename OnEntry>
ProfileScan ScanProfile(const char* path, ProfileCharset& charset, OnEntry&& onEntry) {
    using namespace profile_format;
    ProfileScan scan;
    if (path == nullptr || path[0] == '\0') {
        scan.error = 2;
        return scan;
    }
    // A FIFO or a device is not opened at all: reading one may never end.
    scan.error = charset.CheckFile(path);
    if (scan.error != 0) return scan;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        scan.error = OpenError(errno);
        return scan;
    }
    unsigned char mark[3] = {};
    const size_t marked = std::fread(mark, 1, sizeof mark, file);
    long start = 0;
    Encoding encoding = Encoding::Utf8;
    if (marked >= 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) {
        start = 3;
        scan.encoding = ProfileEncoding::Utf8Marked;
    } else if (marked >= 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
        start = 2, encoding = Encoding::Utf16Le;
        scan.encoding = ProfileEncoding::Utf16Le;
    } else if (marked >= 2 && mark[0] == 0xFE && mark[1] == 0xFF) {
        start = 2, encoding = Encoding::Utf16Be;
        scan.encoding = ProfileEncoding::Utf16Be;
    } else {
        std::rewind(file);
        if (!IsValidUtf8(file)) {
            encoding = Encoding::Legacy;
            scan.encoding = ProfileEncoding::Legacy;
        }
    }
    if (!std::ferror(file) && std::fseek(file, start, SEEK_SET) == 0) {
        LineScanner<OnEntry> scanner(onEntry);
        DecodeFile(file, encoding, charset, scanner);
        if (!scanner.stopped() && !std::ferror(file)) scanner.End();
    }
    // A file that cannot be read (a directory, for one) is as one that cannot be opened.
    if (std::ferror(file)) scan.error = OpenError(errno);
    std::fclose(file);
    return scan;
}

// The Profile facility on top of the scanner: every call reads the file anew. Both platforms'
// backends are this reader, so a file reads the same on each.
class ScannedProfile : public Profile {
public:
    explicit ScannedProfile(ProfileCharset& charset) : charset_(charset) {}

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
        return ScanProfile(path, charset_, [](const ProfileEntry&) { return false; }).error;
    }

    bool HasSection(const char* section, const char* path) override {
        bool found = false;
        ScanProfile(path, charset_, [&](const ProfileEntry& entry) {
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
            if (entry.nameLength == 0 || !entry.hasValue || Listed(buffer, used, entry))
                return true;
            if (used + entry.nameLength + 2 > size) return false;  // name, its NUL, the last NUL
            std::memcpy(buffer + used, entry.name, entry.nameLength);
            used += static_cast<uint32_t>(entry.nameLength);
            buffer[used++] = '\0';
            buffer[used] = '\0';
            return true;
        });
        return used;
    }

    uint32_t ReadLines(const char* path, ProfileLineSink& sink,
                       ProfileEncoding& encoding) override {
        char name[kProfileKeep];
        char value[kProfileKeep];
        const ProfileScan scan = ScanProfile(path, charset_, [&](const ProfileEntry& entry) {
            ProfileLine line;
            line.number = entry.line;
            line.kind = entry.isSection  ? ProfileLine::Section
                        : entry.hasValue ? ProfileLine::Key
                                         : ProfileLine::NoValue;
            line.bracketed = entry.bracketed;
            line.invisible = entry.invisible;
            line.undecodable = entry.undecodable;
            line.nameCut = entry.nameCut;
            line.valueCut = entry.valueCut;
            Copy(entry.name, entry.nameLength, name, sizeof name);
            Copy(entry.value, entry.valueLength, value, sizeof value);
            line.name = name;
            line.value = value;
            sink.Line(line);
            return true;
        });
        encoding = scan.encoding;
        return scan.error;
    }

private:
    // Calls onKey(entry) for each key line of the section's first occurrence until it returns
    // false.
    template <typename OnKey>
    void InSection(const char* section, const char* path, OnKey&& onKey) {
        bool inSection = false;
        bool seen = false;
        ScanProfile(path, charset_, [&](const ProfileEntry& entry) {
            if (entry.isSection) {
                if (inSection) return false;  // only the first section of the name is read
                inSection = !seen && profile_format::NameIs(entry, section);
                seen = seen || inSection;
                return true;
            }
            return !inSection || onKey(entry);
        });
    }

    // Calls onValue(entry) for the key's first occurrence in the section, if any; a key line
    // without '=' holds the name without giving a value.
    template <typename OnValue>
    void Find(const char* section, const char* key, const char* path, OnValue&& onValue) {
        InSection(section, path, [&](const ProfileEntry& entry) {
            if (entry.nameLength == 0 || !profile_format::NameIs(entry, key)) return true;
            if (entry.hasValue) onValue(entry);
            return false;
        });
    }

    static bool Listed(const char* list, uint32_t used, const ProfileEntry& entry) {
        for (uint32_t at = 0; at < used; at += static_cast<uint32_t>(std::strlen(list + at)) + 1) {
            if (EqualIgnoringAsciiCase(entry.name, entry.nameLength, list + at))
                return true;
        }
        return false;
    }

    static uint32_t Copy(const char* text, size_t length, char* buffer, uint32_t size) {
        if (buffer == nullptr || size == 0) return 0;
        if (text == nullptr) length = 0;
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

    ProfileCharset& charset_;
};
