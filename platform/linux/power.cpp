// LinuxPower: runs systemctl for the shutdown request and waits for it.
#include "platform/linux/power.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "platform/linux/inhibitors.h"
#include "platform/linux/run_program.h"

namespace {

// One row per request: reboot or power off, forced or not. A request without the reboot flag
// powers off. The plain kinds make systemd refuse while a program holds a shutdown lock, also
// when the service runs off a terminal (where systemctl would not look by itself); the forced
// kinds override every lock.
struct Request {
    const char* name;
    const char* argv[4];
};

const Request kRequests[] = {
    {"systemctl poweroff --check-inhibitors=yes",
     {"systemctl", "poweroff", "--check-inhibitors=yes", nullptr}},
    {"systemctl reboot --check-inhibitors=yes",
     {"systemctl", "reboot", "--check-inhibitors=yes", nullptr}},
    {"systemctl poweroff --ignore-inhibitors",
     {"systemctl", "poweroff", "--ignore-inhibitors", nullptr}},
    {"systemctl reboot --ignore-inhibitors",
     {"systemctl", "reboot", "--ignore-inhibitors", nullptr}},
};

const char* PathFrom(const char* variable, const char* fallback) {
    const char* path = std::getenv(variable);
    return path != nullptr && path[0] != '\0' ? path : fallback;
}

uint32_t ResultOf(const ProgramOutcome& outcome) {
    if (!outcome.started) return static_cast<uint32_t>(outcome.error);
    if (outcome.signalled) return 128u + static_cast<uint32_t>(outcome.signal);
    return static_cast<uint32_t>(outcome.exitStatus);
}

// True when the RTC keeps local time: the third line of adjtime says LOCAL.
bool RtcKeepsLocalTime() {
    std::ifstream adjtime(PathFrom("VESPERA_ADJTIME", "/etc/adjtime"));
    std::string line;
    for (int i = 0; i < 3 && std::getline(adjtime, line); ++i) {}
    return line == "LOCAL";
}

// The wakealarm's value for a local time: seconds since the epoch as the RTC counts them.
long long RtcSeconds(const LocalTime& at) {
    std::tm t = {};
    t.tm_year = at.year - 1900;
    t.tm_mon = at.month - 1;
    t.tm_mday = at.day;
    t.tm_hour = at.hour;
    t.tm_min = at.minute;
    t.tm_isdst = -1;
    return RtcKeepsLocalTime() ? static_cast<long long>(timegm(&t))
                               : static_cast<long long>(mktime(&t));
}

// Writes one value to the wakealarm file, opened afresh: the driver takes each write whole.
int WriteAlarm(const char* path, const std::string& value) {
    const int fd = open(path, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno;
    const ssize_t written = write(fd, value.data(), value.size());
    const int error =
        written == static_cast<ssize_t>(value.size()) ? 0 : (written < 0 ? errno : EIO);
    close(fd);
    return error;
}

const Request& RequestFor(uint32_t flags) {
    const int row = ((flags & kEwxReboot) != 0 ? 1 : 0) + ((flags & kEwxForce) != 0 ? 2 : 0);
    return kRequests[row];
}

}  // namespace

const char* LinuxPower::RequestName(uint32_t flags) { return RequestFor(flags).name; }

uint32_t LinuxPower::ExitWindows(uint32_t flags, uint32_t) {
    // systemctl is looked up on PATH, as an administrator's shell would, and run with the fixed
    // argument vector. The result is its exit status, 128 + the signal that ended it, or the
    // errno of a request that could not be started.
    return ResultOf(RunProgramFor(RequestFor(flags).argv));
}

uint32_t LinuxPower::ScheduleShutdown(uint32_t flags, uint32_t minutes, const char* message) {
    char when[16];
    std::snprintf(when, sizeof when, "+%u", minutes);
    const char* kind = (flags & kEwxReboot) != 0 ? "-r" : "-P";
    const char* argv[] = {"shutdown", kind, when, message, nullptr};
    return ResultOf(RunProgramFor(argv));
}

uint32_t LinuxPower::CancelShutdown() {
    const char* argv[] = {"shutdown", "-c", nullptr};
    return ResultOf(RunProgramFor(argv));
}

bool LinuxPower::ShutdownPending() {
    return access(PathFrom("VESPERA_SHUTDOWN_SCHEDULE", "/run/systemd/shutdown/scheduled"), F_OK) ==
           0;
}

uint32_t LinuxPower::SetWakeAlarm(const LocalTime& at) {
    // A set alarm must be cleared before the driver takes a new one.
    const char* path = PathFrom("VESPERA_RTC_WAKEALARM", "/sys/class/rtc/rtc0/wakealarm");
    const int cleared = WriteAlarm(path, "0");
    if (cleared != 0) return static_cast<uint32_t>(cleared);
    return static_cast<uint32_t>(WriteAlarm(path, std::to_string(RtcSeconds(at))));
}

LockQuery LinuxPower::QueryShutdownLock(ShutdownLock& lock) {
    return QueryLogindShutdownLock(lock);
}
