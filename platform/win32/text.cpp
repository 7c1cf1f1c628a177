// Win32Text: the ANSI code page's own rules; a double-byte character is stepped over whole.
#include "platform/win32/text.h"

#include "platform/win32/windows_api.h"

const char* Win32Text::CharNext(const char* position) { return ::CharNextA(position); }

int Win32Text::CompareIgnoreCase(const char* a, const char* b) { return ::lstrcmpiA(a, b); }
