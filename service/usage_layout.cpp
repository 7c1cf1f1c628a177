// The usage's note on this installation's layout.
#include "service/usage_layout.h"

#include <cstdio>

void PrintUsageLayout(Platform& os) {
    char settings[kMaxPathSize];
    char logDirectory[kMaxPathSize];
    // Every lookup comes before the first write, so a failed one leaves no partial note.
    if (os.runtime.LayoutSettingsFile(settings, sizeof settings) == 0) return;
    if (os.runtime.LayoutLogDirectory(logDirectory, sizeof logDirectory) == 0) return;
    char format[256];
    if (os.strings.LoadString(os.instance, kStringUsageLayout, format, sizeof format) <= 0) return;
    char note[2 * kMaxPathSize + 256];
    // The loaded row is itself the format: it must take exactly two strings, settings path first.
    std::snprintf(note, sizeof note, format, settings, logDirectory);
    os.console.WriteOut(note);
    os.console.WriteOut("\n");
}
