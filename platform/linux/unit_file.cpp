// Unit files are line-based and systemd expands '%' specifiers in both settings written here,
// so every byte that could end a line or be read as syntax is escaped.
#include "platform/linux/unit_file.h"

#include <cstdio>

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

}  // namespace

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

// The directory part of an absolute path ("/" for a file in the root).
std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

bool UnderHome(const std::string& path) {
    for (const char* top : {"/home/", "/root/", "/run/user/"}) {
        if (path.compare(0, std::string(top).size(), top) == 0) return true;
    }
    return false;
}

}  // namespace

std::string UnitFileText(const std::string& displayName, const std::string& executablePath,
                         const std::string& registryDirectory) {
    const std::string directory = DirectoryOf(executablePath);
    // A path in ReadWritePaths= is one quoted word like ExecStart='s; '-' inside the quotes lets
    // the unit start while the registry directory does not exist yet.
    const std::string writable = ExecStartWord(directory) + " " +
                                 ExecStartWord("-" + registryDirectory);
    return "[Unit]\n"
           "Description=" + PlainValue(displayName) + "\n"
           "Wants=network-online.target\n"
           "After=network-online.target\n"
           "\n"
           "[Service]\n"
           "Type=notify\n"
           "ExecStart=" + ExecStartWord(executablePath) + "\n"
           "Restart=on-failure\n"
           // The loop reports at every tick; the service then sets the time its settings need.
           "WatchdogSec=" + std::to_string(kUnitWatchdogSeconds) + "\n"
           // Only the log beside the executable and the registry tree are written.
           "ProtectSystem=strict\n"
           "ReadWritePaths=" + writable + "\n"
           // A program installed in a home directory still runs, read-only.
           "ProtectHome=" + (UnderHome(executablePath) ? "read-only" : "yes") + "\n"
           "PrivateTmp=yes\n"
           "PrivateDevices=yes\n"
           "PrivateMounts=yes\n"
           "NoNewPrivileges=yes\n"
           // Raw ICMP for the host probe; reading /proc/<pid>/exe of other users' processes for
           // the process probe. Nothing else.
           "CapabilityBoundingSet=CAP_NET_RAW CAP_SYS_PTRACE\n"
           // IPv4 and IPv6 for the probe, AF_UNIX for the service manager, the journal and the
           // system bus.
           "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6\n"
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
           "# SystemCallFilter=~@privileged is kept, but CAP_NET_RAW and CAP_SYS_PTRACE stay in\n"
           "#   the bounding set: the ping and the process probe use them.\n"
           "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}
