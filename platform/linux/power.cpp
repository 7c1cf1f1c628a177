// LinuxPower: runs systemctl for the shutdown request and asks logind on the run's bus
// connection for the announcement, each within its time limit, and keeps the mark that tells
// the service's own schedule.
#include "platform/linux/power.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "platform/linux/inhibitors.h"
#include "platform/linux/logind_bus.h"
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
    if (outcome.interrupted) return kErrorRequestCancelled;
    if (outcome.timedOut) return kErrorRequestTimedOut;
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

uint64_t RealtimeUsec() {
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

const char* MarkPath() { return PathFrom("VESPERA_OWN_SCHEDULE", "/run/vespera/scheduled"); }

// The USEC= line of a schedule file or of the mark; false when there is none or it is unreadable.
bool ReadUsec(const char* path, uint64_t& usec) {
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        if (line.compare(0, 5, "USEC=") != 0) continue;
        char* end = nullptr;
        errno = 0;
        const unsigned long long value = std::strtoull(line.c_str() + 5, &end, 10);
        if (errno != 0 || end == line.c_str() + 5 || *end != '\0' || value == 0) return false;
        usec = value;
        return true;
    }
    return false;
}

// The mark of a schedule of ours, written whole (a new file renamed over the old one), in a
// directory made when missing.
int WriteMark(uint64_t usec) {
    const std::string path = MarkPath();
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        mkdir(path.substr(0, slash).c_str(), 0755);  // already there under the unit
    const std::string temporary = path + ".new";
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return errno;
    const std::string text = "USEC=" + std::to_string(usec) + "\n";
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const int error = written ? 0 : (errno != 0 ? errno : EIO);
    if (close(fd) != 0 || error != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        const int failed = error != 0 ? error : errno;
        unlink(temporary.c_str());
        return failed;
    }
    return 0;
}

// One call to logind's manager with a string and one more argument of `types`: 0 when it
// answered without an error, else the error code (kErrorRequestTimedOut past kQueryLimitMs).
template <typename Second>
uint32_t AskLogind(const char* member, const char* types, const char* first, Second second) {
    BusMessage call;
    BusMessage reply;
    const uint32_t made = NewLogindCall(kLogindPath, kLogindManager, member, call);
    if (made != 0) return made;
    const int appended = sd_bus_message_append(call.get(), types, first, second);
    if (appended < 0) return static_cast<uint32_t>(-appended);
    return CallLogind(call.get(), reply);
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
    return ResultOf(RunProgramFor(RequestFor(flags).argv, kRequestLimitMs));
}

uint32_t LinuxPower::ScheduleShutdown(uint32_t flags, uint32_t seconds, const char* message) {
    const uint64_t at = RealtimeUsec() + uint64_t{seconds} * 1000000u;
    const char* type = (flags & kEwxReboot) != 0 ? "dry-reboot" : "dry-poweroff";
    const uint32_t walled = AskLogind("SetWallMessage", "sb", message, 1);
    if (walled != 0) return walled;
    // The mark goes first: a schedule that exists is never left without it.
    const int marked = WriteMark(at);
    if (marked != 0) return static_cast<uint32_t>(marked);
    const uint32_t scheduled = AskLogind("ScheduleShutdown", "st", type, at);
    if (scheduled != 0) unlink(MarkPath());
    return scheduled;
}

uint32_t LinuxPower::CancelShutdown() {
    const char* argv[] = {"shutdown", "-c", nullptr};
    const uint32_t result = ResultOf(RunProgramFor(argv, kRequestLimitMs, OnStop::Continue));
    if (result == 0) unlink(MarkPath());
    return result;
}

PendingShutdown LinuxPower::QueryPendingShutdown() {
    const char* path = PathFrom("VESPERA_SHUTDOWN_SCHEDULE", "/run/systemd/shutdown/scheduled");
    if (access(path, F_OK) != 0 && errno == ENOENT) return PendingShutdown::None;
    uint64_t scheduled = 0;
    uint64_t marked = 0;
    if (!ReadUsec(path, scheduled) || !ReadUsec(MarkPath(), marked) || scheduled != marked)
        return PendingShutdown::Foreign;
    return PendingShutdown::Own;
}

uint32_t LinuxPower::SetWakeAlarm(const LocalTime& at) {
    // A set alarm must be cleared before the driver takes a new one.
    const char* path = PathFrom("VESPERA_RTC_WAKEALARM", kWakeAlarmPath);
    const int cleared = WriteAlarm(path, "0");
    if (cleared != 0) return static_cast<uint32_t>(cleared);
    return static_cast<uint32_t>(WriteAlarm(path, std::to_string(RtcSeconds(at))));
}

LockQuery LinuxPower::QueryShutdownLock(ShutdownLock& lock) {
    // Without systemd there is no logind, and so no lock that could block a shutdown.
    if (access(PathFrom("VESPERA_SYSTEMD_RUNTIME", "/run/systemd/system"), F_OK) != 0)
        return LockQuery::None;
    return QueryLogindShutdownLock(lock);
}

void LinuxPower::Interrupt() {
    InterruptPrograms();
    InterruptLogind();
}
