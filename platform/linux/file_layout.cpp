// The file layout of this build, from the definitions the build gives (none: beside the
// executable).
#include "platform/linux/file_layout.h"

#include <cstring>

#ifndef VESPERA_LAYOUT_SETTINGS_FILE
#define VESPERA_LAYOUT_SETTINGS_FILE ""
#endif
#ifndef VESPERA_LAYOUT_LOG_DIR
#define VESPERA_LAYOUT_LOG_DIR ""
#endif

const char* LayoutSettingsFilePath() { return VESPERA_LAYOUT_SETTINGS_FILE; }

const char* LayoutLogDirectoryPath() { return VESPERA_LAYOUT_LOG_DIR; }

bool LayoutIsPackaged() { return LayoutSettingsFilePath()[0] != '\0'; }

uint32_t CopyLayoutPath(const char* path, char* buffer, uint32_t size) {
    if (size == 0) return 0;
    buffer[0] = '\0';
    const size_t length = std::strlen(path);
    if (length == 0 || length > size - 1) return 0;
    std::memcpy(buffer, path, length + 1);
    return static_cast<uint32_t>(length);
}
