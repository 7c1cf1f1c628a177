// LinuxProfile: our own reader of the settings file, with the rules of the private-profile format
// (platform/shared/profile_format.h). The narrow charset is UTF-8; the legacy code page of a file
// that is not valid UTF-8 is Shift-JIS (code page 932), decoded through iconv. Only a regular file
// is read: a FIFO or a device is refused before it is opened.
#pragma once

#include "platform/shared/profile_format.h"

class LinuxCharset final : public ProfileCharset {
public:
    uint32_t CheckFile(const char* path) override;
    bool DecodeLegacy(const unsigned char* bytes, size_t available, size_t& length,
                      char32_t& code) override;
    size_t EncodeNarrow(char32_t code, char* out) override;
};

class LinuxProfile : public ScannedProfile {
public:
    LinuxProfile() : ScannedProfile(charset_) {}

private:
    LinuxCharset charset_;
};
