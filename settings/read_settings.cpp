// ReadSettings: the ini file beside the executable, read once per run into Settings, with the log
// opened at the configured threshold and every value echoed into it.
#include <cstdio>
#include <cstring>

#include "platform/narrow_text.h"
#include "service/service_module.h"

namespace {

const char kSection[] = "Settings";

// A directory separator of either platform, or the colon after a drive letter.
bool IsPathSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// Replaces everything from the last '.' of the path's file name on with ".ini"; a file name
// without a '.' gets ".ini" appended. A result longer than the buffer is no path at all (the
// empty text, so no file is read): a cut one would name another file.
void MakeIniPath(char* path, size_t size) {
    char* nameStart = path;
    for (char* p = path; *p != '\0'; ++p) {
        if (IsPathSeparator(*p)) nameStart = p + 1;
    }
    char* dot = std::strrchr(nameStart, '.');
    char* end = dot != nullptr ? dot : nameStart + std::strlen(nameStart);
    const size_t used = static_cast<size_t>(end - path);
    if (used + sizeof ".ini" > size) {
        path[0] = '\0';
        return;
    }
    std::snprintf(end, size - used, "%s", ".ini");
}

// Changes only 'A' to 'Z' into 'a' to 'z'; every other byte, Shift-JIS ones included, stays.
void LowerAsciiInPlace(char* text) {
    for (char* p = text; *p != '\0'; ++p) {
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    }
}

}  // namespace

void ServiceModule::ReadSettings() {
    Settings& s = settings;
    const auto readInt = [&](const char* key, int32_t defaultValue) {
        return os.profile.GetInt(kSection, key, defaultValue, s.IniPath);
    };

    // Without its own path the program has no settings file: nothing is read.
    if (os.runtime.GetModuleFileName(s.IniPath, sizeof s.IniPath) == 0) s.IniPath[0] = '\0';
    else MakeIniPath(s.IniPath, sizeof s.IniPath);

    s.Logging = readInt("Logging", 0);
    OpenLog(s.Logging);
    VLOG(LOG, " \n");
    VLOG(LOG, " Vespera --- Start (v%s)\n", kVersionText);
    VLOG(LOG, "   Settings ---\n");
    VLOG(LOG, "     Logging=%d\n", s.Logging);

    s.ShutdownDay = readInt("ShutdownDay", 0);
    VLOG(LOG, "     ShutdownDay=%d\n", s.ShutdownDay);
    ReadShutdownDays();

    s.ShutdownTime = readInt("ShutdownTime", 0);
    s.ShudownRange = readInt("ShudownRange", 3);
    s.ShutdownEndTime = DeriveShutdownEndTime(s.ShutdownTime, s.ShudownRange);
    VLOG(LOG, "     ShutdownTime=%04d" VESPERA_TILDE "%04d\n", s.ShutdownTime,
         s.ShutdownEndTime);

    s.ShutdownKind = readInt("ShutdownKind", 2);
    VLOG(LOG, "     ShutdownKind=%d\n", s.ShutdownKind);
    s.ShutdownTrigger = readInt("ShutdownTrigger", 1);
    VLOG(LOG, "     ShutdownTrigger=%d\n", s.ShutdownTrigger);
    s.StartTime = readInt("StartTime", 800);
    VLOG(LOG, "     StartTime=%04d\n", s.StartTime);

    // Every slot is read; an empty one stays a free slot in its place.
    for (int index = 0; index < kHostSlots; ++index) {
        char key[16];
        std::snprintf(key, sizeof key, "HostName%02d", index);
        os.profile.GetString(kSection, key, "", s.HostName[index], kNameSize, s.IniPath);
        if (s.HostName[index][0] != '\0')
            VLOG(LOG, "     HostName%02d=[%s]\n", index, s.HostName[index]);
    }

    s.ProcNameCount = 0;
    for (int index = 0; index < kProcSlots; ++index) {
        char key[16];
        std::snprintf(key, sizeof key, "ProcName%02d", index);
        os.profile.GetString(kSection, key, "", s.ProcName[index], kNameSize, s.IniPath);
        LowerAsciiInPlace(s.ProcName[index]);
        if (s.ProcName[index][0] == '\0') continue;
        ++s.ProcNameCount;
        VLOG(LOG, "     ProcName%02d=[%s]\n", index, s.ProcName[index]);
    }

    // The scheduler divides by CheckCycle: a 0 is stored as 1, and the stored value is logged.
    const int32_t checkCycle = readInt("CheckCycle", 5);
    s.CheckCycle = static_cast<uint32_t>(checkCycle == 0 ? 1 : checkCycle);
    VLOG(LOG, "     CheckCycle=%d\n", static_cast<int32_t>(s.CheckCycle));
    s.WaitTime = static_cast<uint32_t>(readInt("WaitTime", 20));
    VLOG(LOG, "     WaitTime=%d\n", static_cast<int32_t>(s.WaitTime));
    // A time-out of 0 or below would let a silent host block the probe for ever.
    const int32_t socketTimeout = readInt("SocketTimeout", 1000);
    s.SocketTimeout = socketTimeout <= 0 ? 1000 : socketTimeout;
    VLOG(LOG, "     SocketTimeout=%d\n", s.SocketTimeout);
    ReadNoticeAndWake();
}
