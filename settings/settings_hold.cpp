// The hold: while the settings file may hide use (CheckSettings kept the first such problem in
// settingsHold), the service runs, probes and logs as usual but makes no shutdown. It says so in
// the log and the event log at start-up, in the living status, in -Check, and at each shutdown it
// refuses. Only a mended file and a restart end it: the file is read once per run.
#include <cstdio>
#include <cstring>

#include "service/service_module.h"

namespace {

constexpr uint32_t kHoldRow = 619;
constexpr uint32_t kRefusedRow = 620;
constexpr uint32_t kStatusSettingsHoldRow = 310;
constexpr int kFormatSize = 192;

}  // namespace

bool ServiceModule::ComposeSettingsHold(char* text, size_t size) const {
    if (settingsHold[0] == '\0') return false;
    char format[kFormatSize];
    os.strings.LoadString(os.instance, kHoldRow, format, sizeof format);
    std::snprintf(text, size, format, settingsHold);
    return true;
}

bool ServiceModule::SettingsHoldRefusesShutdown(int32_t kind) {
    if (settingsHold[0] == '\0') return false;
    char format[kFormatSize];
    os.strings.LoadString(os.instance, kRefusedRow, format, sizeof format);
    char text[kLogBufferSize];
    std::snprintf(text, sizeof text, format, settingsHold);
    VLOG_ALWAYS(WRN, "ShutdownProc(%d): %s\n", kind, text);
    return true;
}

void ServiceModule::AddSettingsHoldToStatus(char* text, size_t size) {
    if (settingsHold[0] == '\0') return;
    char format[kFormatSize];
    os.strings.LoadString(os.instance, kStatusSettingsHoldRow, format, sizeof format);
    char status[kLivingStatusSize];
    std::snprintf(status, sizeof status, "%s", text);
    char whole[kLivingStatusSize + kSettingsHoldSize + kFormatSize];
    std::snprintf(whole, sizeof whole, format, status, settingsHold);
    // A status longer than its buffer is cut after a whole character, never inside one.
    size_t kept = 0;
    for (const char* at = whole; *at != '\0';) {
        const char* next = os.text.CharNext(at);
        if (next == at || static_cast<size_t>(next - whole) >= size) break;
        kept = static_cast<size_t>(next - whole);
        at = next;
    }
    std::memcpy(text, whole, kept);
    text[kept] = '\0';
}

void ServiceModule::ReportSettingsHold() {
    char line[2 * kSettingsHoldSize];
    if (!ComposeSettingsHold(line, sizeof line)) return;
    VLOG_ALWAYS(WRN, "     %s\n", line);
    WriteEventWarning("%s (file %s)", line, settings.IniPath);
}
