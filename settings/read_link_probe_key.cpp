// LinkProbe: whether the host probe asks a silent client on this machine's links at the link
// layer. Read as written; whether the file gives it decides whether the settings lines show it,
// so that a file without it logs as it always did.
#include "service/service_module.h"

void ServiceModule::ReadLinkProbeKey() {
    Settings& s = settings;
    s.LinkProbeGiven = os.profile.HasKey(kSettingsSection, "LinkProbe", s.IniPath);
    s.LinkProbe = os.profile.GetInt(kSettingsSection, "LinkProbe", 0, s.IniPath);
}
