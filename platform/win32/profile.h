// Win32Profile: the settings file read by our own reader (platform/shared/profile_format.h)
// rather than through the private-profile API, which reads a non-numeric integer as 0, wraps one
// beyond 32 bits and takes a file without a byte-order mark for the ANSI code page even when it
// is UTF-8. The rules are those of the API otherwise, and the same as on Linux. The narrow
// charset and the legacy code page are both the ANSI code page (932 on Japanese systems).
#pragma once

#include "platform/shared/profile_format.h"

class Win32Charset final : public ProfileCharset {
public:
    uint32_t CheckFile(const char* path) override;
    bool DecodeLegacy(const unsigned char* bytes, size_t available, size_t& length,
                      char32_t& code) override;
    size_t EncodeNarrow(char32_t code, char* out) override;
};

class Win32Profile : public ScannedProfile {
public:
    Win32Profile() : ScannedProfile(charset_) {}

private:
    Win32Charset charset_;
};
