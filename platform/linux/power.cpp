// LinuxPower: runs systemctl for the shutdown request and waits for it.
#include "platform/linux/power.h"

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
    const ProgramOutcome outcome = RunProgramFor(RequestFor(flags).argv);
    if (!outcome.started) return static_cast<uint32_t>(outcome.error);
    if (outcome.signalled) return 128u + static_cast<uint32_t>(outcome.signal);
    return static_cast<uint32_t>(outcome.exitStatus);
}

LockQuery LinuxPower::QueryShutdownLock(ShutdownLock& lock) {
    return QueryLogindShutdownLock(lock);
}
