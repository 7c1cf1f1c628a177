// UserIdleMinutes: when given (1 or more), a user's session with input in the last that many
// minutes counts as use. Off when not given, 0 or below; above kMaxUserIdleMinutes it is taken
// as that. The settings lines show it only when it is on, so a file without it logs as before.
#include <algorithm>
#include <cstdio>

#include "service/service_module.h"

void ServiceModule::ReadSessionKeys() {
    Settings& s = settings;
    const int32_t minutes = os.profile.GetInt(kSettingsSection, "UserIdleMinutes", 0, s.IniPath);
    s.UserIdleMinutes = minutes < 1 ? 0 : std::min(minutes, kMaxUserIdleMinutes);
}

void ServiceModule::ListSessionKeys(TextSink& sink) const {
    if (settings.UserIdleMinutes == 0) return;
    char line[32];
    std::snprintf(line, sizeof line, "UserIdleMinutes=%d", settings.UserIdleMinutes);
    sink.Put(line);
}
