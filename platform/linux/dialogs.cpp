// The box's line goes out in one write and is flushed, so it is whole even beside other output.
#include "platform/linux/dialogs.h"

#include <cstdio>

int LinuxDialogs::MessageBox(const char* text, const char* caption, unsigned) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    return 1;  // IDOK: the only button
}
