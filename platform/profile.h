// Profile: reading the settings file (GetPrivateProfileIntA, GetPrivateProfileStringA,
// GetPrivateProfileSectionNamesA). Section and key names match ignoring case; lines beginning
// with ';' are comments; the value is trimmed and surrounding quotes are dropped; the first
// occurrence of a section and of a key within it wins; a UTF-8 byte-order mark at the start of
// the file is skipped. A line of any length is read in bounded memory. The file may be in UTF-8
// (with or without its byte-order mark), UTF-16 with its mark, or the legacy code page, with any
// line end (LF, CR LF, CR); texts come out in the platform's narrow charset.
#pragma once

#include "platform/types.h"

// Names and values are kept to their first kProfileKeep - 1 bytes; what lies beyond is cut.
constexpr size_t kProfileKeep = 512;

// The error of a settings file that is no regular file (a FIFO, a device): ERROR_BAD_FILE_TYPE.
constexpr uint32_t kProfileNotRegularFile = 222;

// How the file's bytes were read.
enum class ProfileEncoding { Utf8, Utf8Marked, Utf16Le, Utf16Be, Legacy };

// One section line or key line of the file, as the reader took it; blank lines and comments are
// not handed over. The texts are NUL-terminated, kept to a bounded length, valid during the call.
struct ProfileLine {
    enum Kind { Section, Key, NoValue };
    uint32_t number = 0;       // counted from 1, each line end (LF, CR LF, CR) ending one line
    Kind kind = Key;           // NoValue: a line that is neither a section nor holds '='
    bool bracketed = false;    // a key line beginning with '[': a section line without its ']'
    bool invisible = false;    // a control or invisible character in its name or value
    bool undecodable = false;  // bytes that are no character of the file's encoding, or a
                               // character that the narrow charset cannot hold
    bool nameCut = false;      // the name, or the value, was longer than what is kept
    bool valueCut = false;
    const char* name = "";
    const char* value = "";
};

// Where ReadLines hands the lines.
class ProfileLineSink {
public:
    virtual void Line(const ProfileLine& line) = 0;

protected:
    ~ProfileLineSink() = default;
};

class Profile {
public:
    virtual ~Profile() = default;
    // GetPrivateProfileIntA: the key's value read as a signed decimal integer up to the first
    // non-digit; `defaultValue` when the file, the section or the key is missing, when the value
    // is empty or does not begin with a number, or when the number lies outside the signed
    // 32-bit range.
    virtual int32_t GetInt(const char* section, const char* key, int32_t defaultValue,
                           const char* path) = 0;
    // GetPrivateProfileStringA: the key's text, cut to size - 1 characters and NUL-terminated;
    // `defaultValue` (copied the same way) when missing. Returns the number of characters copied.
    virtual uint32_t GetString(const char* section, const char* key, const char* defaultValue,
                               char* buffer, uint32_t size, const char* path) = 0;
    // Whether the file can be read: 0, 2 when it is missing, 5 when access is refused or it is a
    // directory, kProfileNotRegularFile for a FIFO or a device (never opened), another Win32
    // error code otherwise.
    virtual uint32_t FileStatus(const char* path) = 0;
    // GetPrivateProfileSectionNamesA, asked for one name: true when the file has the section.
    virtual bool HasSection(const char* section, const char* path) = 0;
    // True when the section holds the key, whatever its value (an empty one included).
    virtual bool HasKey(const char* section, const char* key, const char* path) = 0;
    // GetPrivateProfileStringA with no key: the names of the section's keys in the order of the
    // file, each once (its first spelling), each NUL-terminated, with one more NUL after the last.
    // Only names that fit whole with the final NUL are copied. Returns the number of characters
    // copied, the final NUL not counted.
    virtual uint32_t GetKeyNames(const char* section, char* buffer, uint32_t size,
                                 const char* path) = 0;
    // Every section line and key line of the file in order, with its number, and how the file
    // was decoded. Returns as FileStatus.
    virtual uint32_t ReadLines(const char* path, ProfileLineSink& sink,
                               ProfileEncoding& encoding) = 0;
};
