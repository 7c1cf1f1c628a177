// The Linux reader's file check and charsets: stat(2) for the kind of file, UTF-8 out, and
// Shift-JIS (as code page 932 maps it) in through iconv(3).
#include "platform/linux/profile.h"

#include <iconv.h>
#include <sys/stat.h>

#include <cerrno>

namespace {

bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Converts `count` bytes of code page 932 into one code point; false unless they are exactly
// one character.
bool FromCp932(const unsigned char* bytes, size_t count, char32_t& code) {
    static thread_local iconv_t converter = iconv_open("UTF-32LE", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char in[2] = {static_cast<char>(bytes[0]), count > 1 ? static_cast<char>(bytes[1]) : '\0'};
    unsigned char out[8];
    char* inAt = in;
    char* outAt = reinterpret_cast<char*>(out);
    size_t inLeft = count;
    size_t outLeft = sizeof out;
    if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1)) return false;
    if (inLeft != 0 || sizeof out - outLeft != 4) return false;
    code = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
    return true;
}

}  // namespace

uint32_t LinuxCharset::CheckFile(const char* path) {
    struct stat info;
    if (::stat(path, &info) != 0) return profile_format::OpenError(errno);
    if (S_ISDIR(info.st_mode)) return 5;
    if (!S_ISREG(info.st_mode)) return kProfileNotRegularFile;
    return 0;
}

bool LinuxCharset::DecodeLegacy(const unsigned char* bytes, size_t available, size_t& length,
                                char32_t& code) {
    length = 1;
    if (bytes[0] < 0x80) {
        code = bytes[0];
        return true;
    }
    code = 0x30FB;  // what the system's conversion gives for bytes that are no character
    if (IsLeadByte(bytes[0]) && available >= 2) {
        length = 2;
        return FromCp932(bytes, 2, code);
    }
    if (FromCp932(bytes, 1, code)) return true;  // the half-width katakana
    code = 0x30FB;
    return false;
}

size_t LinuxCharset::EncodeNarrow(char32_t code, char* out) {
    return profile_format::EncodeUtf8(code, out);
}
