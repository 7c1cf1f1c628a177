// MetricsFile: the path of the metrics file, read as written. A path that filled its buffer may
// have been cut, and one that is not a full path would depend on the directory the service is
// started in: neither is taken, and the check says why.
#include "service/service_module.h"
#include "settings/known_keys.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// "/var/lib/...", "C:\...", "\\server\share\...".
bool IsFullPath(const char* path) {
    if (IsSeparator(path[0])) return true;
    const bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
    return letter && path[1] == ':' && IsSeparator(path[2]);
}

}  // namespace

bool MetricsFileIsFullPath(const char* path) { return IsFullPath(path); }

void ServiceModule::ReadMetricsKeys() {
    Settings& s = settings;
    const uint32_t length = os.profile.GetString(kSettingsSection, kMetricsFileKey, "",
                                                 s.MetricsFile, sizeof s.MetricsFile, s.IniPath);
    const bool cut = length + 1 >= sizeof s.MetricsFile;
    s.MetricsFileRefused = s.MetricsFile[0] != '\0' && (cut || !IsFullPath(s.MetricsFile));
}
