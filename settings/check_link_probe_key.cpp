// The check of LinkProbe: a value other than 0 or 1; an asking that can find nobody, since no
// listed client lies on a link of this machine; and one that this process cannot make. The
// latter two need the names resolved, so they are looked at only when the check resolves them.
#include "service/service_module.h"
#include "settings/settings_lines.h"
#include "settings/settings_problems.h"

namespace {

constexpr uint32_t kLinkProbeBoundsRow = 1040;
constexpr uint32_t kLinkProbeNoClientRow = 1041;
constexpr uint16_t kResolverVersion = 0x0202;

constexpr uint32_t kLinkProbeCannotAskRow = 1044;
constexpr int kOnLink4 = 1;
constexpr int kOnLink6 = 2;
constexpr int kUnresolved = 4;  // a stop came: nothing is said

// The families of the listed clients' addresses that lie on a link of this machine.
int FamiliesOnLink(ServiceModule& m) {
    const char* names[kHostSlots];
    int count = 0;
    for (int slot = 0; slot < kHostSlots; ++slot) {
        if (m.settings.HostName[slot][0] != '\0') names[count++] = m.settings.HostName[slot];
    }
    if (count == 0) return 0;
    HostAddresses results[kHostSlots];
    m.os.icmp.Startup(kResolverVersion);
    if (!m.os.icmp.ResolveHosts(names, count, results)) return kUnresolved;
    int families = 0;
    for (int i = 0; i < count; ++i) {
        if (results[i].v4.family != 0 && m.os.linkLayer.LinkOf(results[i].v4) != 0)
            families |= kOnLink4;
        if (results[i].v6.family != 0 && m.os.linkLayer.LinkOf(results[i].v6) != 0)
            families |= kOnLink6;
    }
    return families;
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
    if (s.LinkProbe == 0 || !resolveHosts) return;
    const int families = FamiliesOnLink(*this);
    if (families == kUnresolved) return;
    if (families == 0) {
        if (os.strings.LoadString(os.instance, kLinkProbeNoClientRow, format, sizeof format) > 0)
            problems.SayAt(line, "%s", format);
        return;
    }
    // A client on a link that this process cannot ask holds every host step up as in use.
    const bool cannot4 = (families & kOnLink4) != 0 && !os.linkLayer.CanAsk(kAfInet);
    const bool cannot6 = (families & kOnLink6) != 0 && !os.linkLayer.CanAsk(kAfInet6);
    if ((cannot4 || cannot6) &&
        os.strings.LoadString(os.instance, kLinkProbeCannotAskRow, format, sizeof format) > 0)
        problems.SayAt(line, format, cannot4 ? "IPv4" : "IPv6");
}
