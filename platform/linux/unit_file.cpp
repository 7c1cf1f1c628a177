// Unit files are line-based and systemd expands '%' specifiers in both settings written here,
// so every byte that could end a line or be read as syntax is escaped.
#include "platform/linux/unit_file.h"

#include <cstdint>
#include <cstdio>

#include "platform/linux/power.h"
#include "text/path_text.h"

namespace {

std::string HexEscape(unsigned char c) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", c);
    return text;
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A one-line value of a setting that takes no quoting: specifiers doubled, control bytes dropped.
std::string PlainValue(const std::string& text) {
    std::string value;
    for (unsigned char c : text) {
        if (IsControl(c)) continue;
        if (c == '%') value += '%';
        value += static_cast<char>(c);
    }
    return value;
}

// The length of the UTF-8 sequence that starts at text[0], 0 when it is not a whole, shortest,
// valid one.
size_t Utf8SequenceLength(const unsigned char* text, size_t left) {
    const unsigned char lead = text[0];
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint32_t value = 0;
    if ((lead & 0xE0) == 0xC0)
        length = 2, value = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, value = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, value = lead & 0x07;
    else
        return 0;
    if (left < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (text[i] & 0x3F);
    }
    static const uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kShortest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

bool ExecStartPathAccepted(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    const auto* text = reinterpret_cast<const unsigned char*>(path.data());
    for (size_t i = 0; i < path.size();) {
        const unsigned char c = text[i];
        if (IsControl(c) || c == '"' || c == '\'' || c == '\\') return false;
        const size_t length = Utf8SequenceLength(text + i, path.size() - i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string ExecStartWord(const std::string& path) {
    std::string word = "\"";
    for (unsigned char c : path) {
        if (c == '\\' || c == '"') {
            word += '\\';
            word += static_cast<char>(c);
        } else if (c == '%') {
            word += "%%";
        } else if (IsControl(c)) {
            word += HexEscape(c);
        } else {
            word += static_cast<char>(c);
        }
    }
    return word + "\"";
}

namespace {

bool UnderHome(const std::string& path) {
    for (const char* top : {"/home/", "/root/", "/run/user/"}) {
        if (path.compare(0, std::string(top).size(), top) == 0) return true;
    }
    return false;
}

constexpr char kPackagedStateDirectory[] = "/var/lib/vespera";

bool Inside(const std::string& path, const std::string& directory) {
    return path == directory || path.compare(0, directory.size() + 1, directory + "/") == 0;
}

// The paths the service writes besides the wake alarm, as words of ReadWritePaths=, and the
// directories systemd makes for it. A path in ReadWritePaths= is one quoted word like
// ExecStart='s; '-' inside the quotes lets the unit start while the path does not exist yet.
std::string WritablePlaces(const std::string& executablePath, const std::string& registryDirectory,
                           UnitLayout layout) {
    const std::string registryWord = ExecStartWord("-" + registryDirectory);
    if (layout == UnitLayout::BesideExecutable)
        return "ReadWritePaths=" + ExecStartWord(DirectoryOf(executablePath)) + " " + registryWord +
               " " + ExecStartWord(std::string("-") + kWakeAlarmPath) + "\n";
    // The state directory holds the registry; one elsewhere (set by the environment) is named.
    const std::string registryElsewhere =
        Inside(registryDirectory, kPackagedStateDirectory) ? "" : registryWord + " ";
    return "ReadWritePaths=" + registryElsewhere +
           ExecStartWord(std::string("-") + kWakeAlarmPath) +
           "\n"
           "StateDirectory=vespera\n"
           "LogsDirectory=vespera\n";
}

}  // namespace

std::string UnitFileText(const std::string& displayName, const std::string& executablePath,
                         const std::string& registryDirectory, UnitLayout layout) {
    return "[Unit]\n"
           "Description=" +
           PlainValue(displayName) +
           "\n"
           "Wants=network-online.target\n"
           "After=network-online.target\n"
           "\n"
           "[Service]\n"
           "Type=notify\n"
           "ExecStart=" +
           ExecStartWord(executablePath) +
           "\n"
           // A reload is SIGHUP: the service reads its settings again between two steps.
           "ExecReload=/bin/kill -HUP $MAINPID\n"
           "Restart=on-failure\n"
           // The loop reports at every tick; the service then sets the time its settings need.
           "WatchdogSec=" +
           std::to_string(kUnitWatchdogSeconds) +
           "\n"
           // Only the log, the registry tree, the wake alarm and the mark of an announced
           // shutdown are written. The mark's directory outlives the process, so that the next
           // start finds a shutdown it announced and cancels it.
           "ProtectSystem=strict\n" +
           WritablePlaces(executablePath, registryDirectory, layout) +
           "RuntimeDirectory=vespera\n"
           "RuntimeDirectoryPreserve=yes\n"
           // A program installed in a home directory still runs, read-only.
           "ProtectHome=" +
           (UnderHome(executablePath) ? "read-only" : "yes") +
           "\n"
           "PrivateTmp=yes\n"
           "PrivateDevices=yes\n"
           "PrivateMounts=yes\n"
           "NoNewPrivileges=yes\n"
           // Raw ICMP for the host probe; reading /proc/<pid>/exe of other users' processes for
           // the process probe. Nothing else.
           "CapabilityBoundingSet=CAP_NET_RAW CAP_SYS_PTRACE\n"
           // IPv4 and IPv6 for the probe, AF_UNIX for the service manager, the journal and the
           // system bus. The probes that need more ask for it with a drop-in (see below): the
           // unit that every machine runs stays as confined as before they came.
           "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6\n"
           // /sys stays read-only but for the wake alarm, named above.
           "ProtectKernelTunables=yes\n"
           "ProtectKernelModules=yes\n"
           "ProtectKernelLogs=yes\n"
           "ProtectControlGroups=yes\n"
           "ProtectClock=yes\n"
           "ProtectHostname=yes\n"
           "RestrictNamespaces=yes\n"
           "RestrictRealtime=yes\n"
           "RestrictSUIDSGID=yes\n"
           "LockPersonality=yes\n"
           "MemoryDenyWriteExecute=yes\n"
           "SystemCallArchitectures=native\n"
           "SystemCallFilter=@system-service\n"
           "SystemCallFilter=~@resources @privileged\n"
           "SystemCallErrorNumber=EPERM\n"
           // The protections the job cannot have, named in the unit for its readers.
           "# Not confined, because the job needs it:\n"
           "# User=, DynamicUser=, PrivateUsers=: only root asks systemd to power off without an\n"
           "#   agent, opens raw ICMP sockets and sees every user's processes.\n"
           "# ProtectProc=, ProcSubset=: the process probe must see every process.\n"
           "# PrivateNetwork=, IPAddressDeny=: the host probe pings its clients anywhere.\n"
           "# Allowed only by a drop-in (systemctl edit vespera), for the settings that need it:\n"
           "#   RestrictAddressFamilies=AF_NETLINK for ListenPort00 to ListenPort09 (the kernel's\n"
           "#   socket diagnostics list the connections to the listed ports) and for TrafficKBps\n"
           "#   (the interfaces' counters over rtnetlink); RestrictAddressFamilies=AF_PACKET for\n"
           "#   LinkProbe=1 (ARP requests, which no other socket sends). Without it the probe\n"
           "#   cannot look, says so in the log, and counts the machine as in use.\n"
           "# SystemCallFilter=~@privileged is kept, but CAP_NET_RAW and CAP_SYS_PTRACE stay in\n"
           "#   the bounding set: the ping and the process probe use them.\n"
           "# AF_UNIX stays in RestrictAddressFamilies=: logind is asked on the system bus for its\n"
           "#   shutdown locks, the users' sessions (UserIdleMinutes) and the notice.\n"
           "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}
