// Win32Profile: the settings file read by our own reader (platform/profile_format.h) rather than
// through the private-profile API, which takes a UTF-8 byte-order mark for part of the first line
// (so that the first section is not found), reads a non-numeric integer as 0 and wraps one beyond
// 32 bits. The rules are those of the API otherwise, and the same as on Linux.
#pragma once

#include "platform/profile_format.h"

class Win32Profile : public ScannedProfile {};
