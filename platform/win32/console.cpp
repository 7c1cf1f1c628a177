// Win32Console: the C runtime's standard streams, flushed after each text.
#include "platform/win32/console.h"

#include <cstdio>

void Win32Console::WriteOut(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void Win32Console::WriteErr(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}
