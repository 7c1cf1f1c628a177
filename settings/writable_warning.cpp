// The warning for own files that others may write: whoever may write the settings file chooses
// when the machine powers off, and whoever may write the executable's directory can replace the
// program, its settings or its log beside it.
#include <cstdio>
#include <cstring>

#include "service/service_module.h"

namespace {

// The directory part of a path, without its last separator; false when it has none.
bool DirectoryOf(const char* path, char* directory, size_t size) {
    const char* last = nullptr;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') last = p;
    }
    if (last == nullptr) return false;
    const size_t length = last == path ? 1 : static_cast<size_t>(last - path);  // "/" stays
    if (length >= size) return false;
    std::memcpy(directory, path, length);
    directory[length] = '\0';
    return true;
}

}  // namespace

void ServiceModule::WarnWritableOwnFiles() {
    char text[kPathSize + 64];
    if (settings.IniPath[0] != '\0' && os.files.WritableByOthers(settings.IniPath)) {
        VLOG_ALWAYS(WRN, "     Warning --- settings file writable by others [%s]\n",
                    settings.IniPath);
        std::snprintf(text, sizeof text, "Settings file writable by others: %s", settings.IniPath);
        WriteEventWarning("%s", text);
    }
    char program[kPathSize];
    char directory[kPathSize];
    if (os.runtime.GetModuleFileName(program, sizeof program) == 0) return;
    if (!DirectoryOf(program, directory, sizeof directory)) return;
    if (!os.files.WritableByOthers(directory)) return;
    VLOG_ALWAYS(WRN, "     Warning --- program directory writable by others [%s]\n", directory);
    std::snprintf(text, sizeof text, "Program directory writable by others: %s", directory);
    WriteEventWarning("%s", text);
}
