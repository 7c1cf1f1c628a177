// The real facilities of the platform being built: Win32Platform on Windows, LinuxPlatform on
// Linux. Both hold one object per facility under the same member names and a Platform `os`.
#pragma once

#if defined(_WIN32)
#include "platform/win32/win32_platform.h"
using NativePlatform = Win32Platform;
#else
#include "platform/linux/linux_platform.h"
using NativePlatform = LinuxPlatform;
#endif
