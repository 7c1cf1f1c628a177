// The text of the service's systemd unit file.
#pragma once

#include <string>

// An absolute executable path as the first word of ExecStart=: in double quotes, with '\\' and
// '"' escaped, '%' doubled (specifiers) and control characters as \xNN, so that systemd runs
// exactly this path whatever blanks, quotes or other characters it holds.
std::string ExecStartWord(const std::string& path);

// True when systemd runs the executable at `path`: an absolute path in UTF-8 without control
// characters, quotes or backslashes (systemd refuses an executable name that holds any of them,
// however it is escaped).
bool ExecStartPathAccepted(const std::string& path);

// The watchdog time the unit starts with; the service sets its own once it knows its settings.
constexpr int kUnitWatchdogSeconds = 180;

// Where the unit lets the service write: beside the executable (a developer build, whose log
// lives there), or the packaged layout's state and log directories under /var, which systemd
// makes for the unit (StateDirectory=vespera, LogsDirectory=vespera), never the program's folder.
enum class UnitLayout { BesideExecutable, Packaged };

// The unit: Description= the display name, Type=notify, ExecStart= the quoted path, restarted on
// failure and by the watchdog, ordered after the network is up, and confined to what the job
// needs: the file system read-only but for the places of its layout (above) and the registry
// directory `registryDirectory`. Its [Install] section lets an administrator enable it
// (WantedBy=multi-user.target); writing the file enables nothing, so it starts on demand.
std::string UnitFileText(const std::string& displayName, const std::string& executablePath,
                         const std::string& registryDirectory,
                         UnitLayout layout = UnitLayout::BesideExecutable);
