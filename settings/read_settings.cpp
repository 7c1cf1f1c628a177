// ReadSettings: the ini file beside the executable (or where the build's layout puts it), read
// once per run into Settings, with the log opened at the configured threshold, every value echoed
// into it and every problem named.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/narrow_text.h"
#include "service/service_module.h"
#include "text/char_scan.h"
#include "text/name_key.h"

namespace {

// Replaces everything from the last '.' of the path's file name on with ".ini"; a file name
// without a '.' gets ".ini" appended. A result longer than the buffer is no path at all (the
// empty text, so no file is read): a cut one would name another file. The file name follows the
// last directory separator of either platform, or the colon after a drive letter.
void MakeIniPath(const NarrowCharset& charset, char* path, size_t size) {
    char* nameStart = path + (AfterLastOf(charset, path, "\\/:") - path);
    char* dot = std::strrchr(nameStart, '.');
    char* end = dot != nullptr ? dot : nameStart + std::strlen(nameStart);
    const size_t used = static_cast<size_t>(end - path);
    if (used + sizeof ".ini" > size) {
        path[0] = '\0';
        return;
    }
    std::snprintf(end, size - used, "%s", ".ini");
}

// Room for the longest line: a slot's key and a name of 31 characters of up to four bytes.
constexpr int kSettingsLineSize = 256;

// Formats one settings line and hands it to the sink.
__attribute__((format(printf, 2, 3))) void PutLine(TextSink& sink, const char* format, ...) {
    char line[kSettingsLineSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    sink.Put(line);
}

}  // namespace

void ServiceModule::ReadSettingsValues() {
    Settings& s = settings;
    const auto readInt = [&](const char* key, int32_t defaultValue) {
        return os.profile.GetInt(kSettingsSection, key, defaultValue, s.IniPath);
    };

    // The layout's settings file where the build has one; otherwise the file beside the
    // executable. Without its own path the program has no settings file: nothing is read.
    const bool laidOut = os.runtime.LayoutSettingsFile(s.IniPath, sizeof s.IniPath) != 0;
    if (!laidOut && os.runtime.GetModuleFileName(s.IniPath, sizeof s.IniPath) == 0)
        s.IniPath[0] = '\0';
    else if (!laidOut)
        MakeIniPath(os.text.Charset(), s.IniPath, sizeof s.IniPath);

    s.Logging = readInt("Logging", 0);
    s.ShutdownDay = readInt("ShutdownDay", 0);
    ReadShutdownDays();
    s.ShutdownTime = readInt("ShutdownTime", 0);
    // The range's key is often written the way the word is spelled: that spelling counts
    // when the key's own is absent.
    const bool wordSpelling = !os.profile.HasKey(kSettingsSection, "ShudownRange", s.IniPath) &&
                              os.profile.HasKey(kSettingsSection, "ShutdownRange", s.IniPath);
    s.ShudownRange = readInt(wordSpelling ? "ShutdownRange" : "ShudownRange", 3);
    s.ShutdownEndTime = DeriveShutdownEndTime(s.ShutdownTime, s.ShudownRange);
    s.ShutdownKind = readInt("ShutdownKind", 2);
    s.ShutdownTrigger = readInt("ShutdownTrigger", 1);
    s.StartTime = readInt("StartTime", 800);

    // Every slot is read; an empty one stays a free slot in its place.
    for (int index = 0; index < kHostSlots; ++index) {
        char key[16];
        std::snprintf(key, sizeof key, "HostName%02d", index);
        os.profile.GetString(kSettingsSection, key, "", s.HostName[index], kNameSize, s.IniPath);
        CutToChars(os.text.Charset(), s.HostName[index], kNameChars);
    }
    s.ProcNameCount = 0;
    for (int index = 0; index < kProcSlots; ++index) {
        char key[16];
        std::snprintf(key, sizeof key, "ProcName%02d", index);
        os.profile.GetString(kSettingsSection, key, "", s.ProcName[index], kNameSize, s.IniPath);
        NameKey(os.text, s.ProcName[index], kNameChars, s.ProcName[index], kNameSize);
        if (s.ProcName[index][0] != '\0') ++s.ProcNameCount;
    }

    // The scheduler divides by CheckCycle: a 0 is stored as 1.
    const int32_t checkCycle = readInt("CheckCycle", 5);
    s.CheckCycle = static_cast<uint32_t>(checkCycle == 0 ? 1 : checkCycle);
    s.WaitTime = static_cast<uint32_t>(readInt("WaitTime", 20));
    // A time-out of 0 or below would let a silent host block the probe for ever.
    const int32_t socketTimeout = readInt("SocketTimeout", 1000);
    s.SocketTimeout = socketTimeout <= 0 ? 1000 : socketTimeout;
    ReadNoticeAndWake();
    ReadLoadKeys();
    ReadMetricsKeys();
    ReadLinkProbeKey();
    ReadPortKeys();
    ReadSessionKeys();
}

void ServiceModule::ListSettings(TextSink& sink) const {
    const Settings& s = settings;
    PutLine(sink, "Logging=%d", s.Logging);
    PutLine(sink, "ShutdownDay=%d", s.ShutdownDay);
    // The keys added since the first release show only when the file gives them.
    if (s.ShutdownDaysText[0] != '\0') PutLine(sink, "ShutdownDays=[%s]", s.ShutdownDaysText);
    PutLine(sink, "ShutdownTime=%04d" VESPERA_TILDE "%04d", s.ShutdownTime, s.ShutdownEndTime);
    PutLine(sink, "ShutdownKind=%d", s.ShutdownKind);
    PutLine(sink, "ShutdownTrigger=%d", s.ShutdownTrigger);
    PutLine(sink, "StartTime=%04d", s.StartTime);
    for (int index = 0; index < kHostSlots; ++index) {
        if (s.HostName[index][0] != '\0')
            PutLine(sink, "HostName%02d=[%s]", index, s.HostName[index]);
    }
    for (int index = 0; index < kProcSlots; ++index) {
        if (s.ProcName[index][0] != '\0')
            PutLine(sink, "ProcName%02d=[%s]", index, s.ProcName[index]);
    }
    PutLine(sink, "CheckCycle=%d", static_cast<int32_t>(s.CheckCycle));
    PutLine(sink, "WaitTime=%d", static_cast<int32_t>(s.WaitTime));
    PutLine(sink, "SocketTimeout=%d", s.SocketTimeout);
    if (s.NoticeMinutes != 0) PutLine(sink, "NoticeMinutes=%d", s.NoticeMinutes);
    if (s.WakeTime != kNoWakeTime) PutLine(sink, "WakeTime=%04d", s.WakeTime);
    ListLoadKeys(sink);
    if (s.MetricsFile[0] != '\0') PutLine(sink, "MetricsFile=[%s]", s.MetricsFile);
    if (s.LinkProbeGiven) PutLine(sink, "LinkProbe=%d", s.LinkProbe);
    ListPortKeys(sink);
    ListSessionKeys(sink);
}

void ServiceModule::ReadSettings() {
    ReadSettingsValues();
    OpenLog(settings.Logging);
    VLOG(LOG, " \n");
    VLOG(LOG, " Vespera --- Start (v%s)\n", kVersionText);
    LogSettingsRead();
}

void ServiceModule::LogSettingsRead() {
    VLOG(LOG, "   Settings ---\n");
    TextSinkOf logLine([this](const char* line) { VLOG(LOG, "     %s\n", line); });
    ListSettings(logLine);

    // Each problem is one warning line, written whatever the threshold lets through, and the
    // first of them goes to the event log, so that a file that is not read as meant is seen.
    char first[kLogBufferSize] = {};
    TextSinkOf warning([&](const char* problem) {
        if (first[0] == '\0') CopyWithin(os.text.Charset(), first, sizeof first, problem);
        VLOG_ALWAYS(WRN, "     %s\n", problem);
    });
    const int problems = CheckSettings(false, warning);
    settingsProblemCount = problems;
    if (problems > 0)
        WriteEventWarning("Settings: %d problem%s, the first: %s (file %s)", problems,
                          problems == 1 ? "" : "s", first, settings.IniPath);
    ReportSettingsHold();
    RecordRunningSettings();
}
