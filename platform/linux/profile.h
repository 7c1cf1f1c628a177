// LinuxProfile: our own reader of the settings file, with the rules of the private-profile format
// (platform/profile_format.h): a section is a line "[name]", a key a line "key=value" below it;
// section and key names match ignoring ASCII case; lines whose first non-blank character is ';'
// are comments; names and values are trimmed of blanks, and a value enclosed in a pair of the same
// quote (" or ') loses them; the first occurrence wins: of the section (a later section of the
// same name is not read) and of the key within it; a line without '=' is no key; a leading UTF-8
// byte-order mark is skipped. The file is read anew at every call, in chunks of fixed size.
#pragma once

#include "platform/profile_format.h"

class LinuxProfile : public ScannedProfile {};
