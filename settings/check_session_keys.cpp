// The settings check of UserIdleMinutes: its bounds, and whether this system can be asked for
// its users' sessions at all (on Linux, whether systemd-logind answers on the system bus).
#include "service/service_module.h"
#include "settings/settings_lines.h"
#include "settings/settings_problems.h"

namespace {

constexpr uint32_t kIdleBelowOneRow = 1020;
constexpr uint32_t kIdleBeyondRow = 1021;
constexpr uint32_t kIdleCannotAskRow = 1022;
constexpr int kFormatSize = 200;

}  // namespace

void ServiceModule::CheckSessionKeys(SettingsLines& lines, SettingsProblems& problems) {
    const Settings& s = settings;
    if (!os.profile.HasKey(kSettingsSection, "UserIdleMinutes", s.IniPath)) return;
    const uint32_t line = lines.KeyLine("UserIdleMinutes");
    const int32_t written = os.profile.GetInt(kSettingsSection, "UserIdleMinutes", 0, s.IniPath);
    char format[kFormatSize];
    if (written < 0) {
        os.strings.LoadString(os.instance, kIdleBelowOneRow, format, sizeof format);
        problems.SayAt(line, format, written);
    } else if (written > kMaxUserIdleMinutes) {
        os.strings.LoadString(os.instance, kIdleBeyondRow, format, sizeof format);
        problems.SayAt(line, format, written, kMaxUserIdleMinutes, kMaxUserIdleMinutes);
    }
    if (s.UserIdleMinutes != 0 && !os.sessions.CanAsk()) {
        os.strings.LoadString(os.instance, kIdleCannotAskRow, format, sizeof format);
        problems.SayAt(line, format, s.UserIdleMinutes);
    }
}
