// The warning for own files that others may write: whoever may write the settings file chooses
// when the machine powers off, and whoever may write the executable's directory can replace the
// program, its settings or its log beside it.
#include <cstdio>
#include <cstring>

#include "service/service_module.h"
#include "text/path_text.h"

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
    if (!DirectoryOf(os.text.Charset(), program, "/\\", directory, sizeof directory)) return;
    if (!os.files.WritableByOthers(directory)) return;
    VLOG_ALWAYS(WRN, "     Warning --- program directory writable by others [%s]\n", directory);
    std::snprintf(text, sizeof text, "Program directory writable by others: %s", directory);
    WriteEventWarning("%s", text);
}
