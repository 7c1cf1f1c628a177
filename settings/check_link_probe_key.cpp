// The check of LinkProbe: a value other than 0 or 1, and an asking that can find nobody, since
// no listed client lies on a link of this machine. The latter needs the names resolved, so it is
// looked at only when the check resolves them.
#include "service/service_module.h"
#include "settings/settings_lines.h"
#include "settings/settings_problems.h"

namespace {

constexpr uint32_t kLinkProbeBoundsRow = 1040;
constexpr uint32_t kLinkProbeNoClientRow = 1041;
constexpr uint16_t kResolverVersion = 0x0202;

// Whether an address of a listed client lies on a link of this machine.
bool AnyClientOnLink(ServiceModule& m) {
    const char* names[kHostSlots];
    int count = 0;
    for (int slot = 0; slot < kHostSlots; ++slot) {
        if (m.settings.HostName[slot][0] != '\0') names[count++] = m.settings.HostName[slot];
    }
    if (count == 0) return false;
    HostAddresses results[kHostSlots];
    m.os.icmp.Startup(kResolverVersion);
    if (!m.os.icmp.ResolveHosts(names, count, results)) return true;  // stopped: nothing said
    for (int i = 0; i < count; ++i) {
        if (results[i].v4.family != 0 && m.os.linkLayer.LinkOf(results[i].v4) != 0) return true;
        if (results[i].v6.family != 0 && m.os.linkLayer.LinkOf(results[i].v6) != 0) return true;
    }
    return false;
}

}  // namespace

void ServiceModule::CheckLinkProbeKey(bool resolveHosts, SettingsLines& lines,
                                      SettingsProblems& problems) {
    const Settings& s = settings;
    if (!s.LinkProbeGiven) return;
    const uint32_t line = lines.KeyLine("LinkProbe");
    char format[kProblemSize];
    if (s.LinkProbe != 0 && s.LinkProbe != 1 &&
        os.strings.LoadString(os.instance, kLinkProbeBoundsRow, format, sizeof format) > 0)
        problems.SayAt(line, format, s.LinkProbe);
    if (s.LinkProbe == 0 || !resolveHosts || AnyClientOnLink(*this)) return;
    if (os.strings.LoadString(os.instance, kLinkProbeNoClientRow, format, sizeof format) > 0)
        problems.SayAt(line, "%s", format);
}
