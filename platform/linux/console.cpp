// LinuxConsole: the stdio streams of the process.
#include "platform/linux/console.h"

#include <cstdio>

void LinuxConsole::WriteOut(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void LinuxConsole::WriteErr(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}
