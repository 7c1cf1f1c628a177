// LinuxPower: runs systemctl for the shutdown request and waits for it.
#include "platform/linux/power.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {

// One row per request: reboot or power off, forced or not. A request without the reboot flag
// powers off.
struct Request {
    const char* name;
    const char* argv[4];
};

const Request kRequests[] = {
    {"systemctl poweroff", {"systemctl", "poweroff", nullptr, nullptr}},
    {"systemctl reboot", {"systemctl", "reboot", nullptr, nullptr}},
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
    const Request& request = RequestFor(flags);
    pid_t child = 0;
    // posix_spawnp looks systemctl up on PATH, as an administrator's shell would, and runs it
    // with the fixed argument vector.
    const int spawned = posix_spawnp(&child, request.argv[0], nullptr, nullptr,
                                     const_cast<char* const*>(request.argv), environ);
    if (spawned != 0) return static_cast<uint32_t>(spawned);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) return static_cast<uint32_t>(errno);
    if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return 128u + static_cast<uint32_t>(WTERMSIG(status));
    return static_cast<uint32_t>(status);
}
