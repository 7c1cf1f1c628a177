// The file layout of this build, fixed when it is built: a developer build keeps the settings
// file and the log beside the executable; the packaged build puts them where Debian's layout
// wants them (/etc/vespera/vespera.ini, /var/log/vespera), with the registry under
// /var/lib/vespera in both.
#pragma once

#include <cstdint>

#include "platform/linux/unit_file.h"

// The settings file's full path in this build's layout, or the empty text for beside the
// executable.
const char* LayoutSettingsFilePath();
// The log's directory in this build's layout, or the empty text for beside the executable.
const char* LayoutLogDirectoryPath();
// Whether this build follows the packaged layout (then its unit writes only the state and log
// directories that systemd makes for it, never the program's own folder).
bool LayoutIsPackaged();
// Copies a layout path into the buffer: its length, or 0 with the empty text for no path or
// one that does not fit (a cut path would name another file).
uint32_t CopyLayoutPath(const char* path, char* buffer, uint32_t size);

// The unit's layout for this build.
inline UnitLayout UnitLayoutOfBuild() {
    return LayoutIsPackaged() ? UnitLayout::Packaged : UnitLayout::BesideExecutable;
}
