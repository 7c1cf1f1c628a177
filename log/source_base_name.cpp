// SourceBaseName: the file name of a compile-time source path, for the log line prefix.
#include "log/log_file.h"

// The part after the last backslash or colon; the slash of POSIX and MinGW paths counts too.
const char* SourceBaseName(const char* path) {
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\' || *p == ':' || *p == '/') base = p + 1;
    }
    return base;
}
