// The service entry as a systemd unit file, and the few systemctl calls that go with it.
#include "platform/linux/service_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/linux/file_layout.h"
#include "platform/linux/registry.h"
#include "platform/linux/run_program.h"
#include "platform/linux/unit_file.h"
#include "text/ascii_case.h"

namespace {

// Keeps a service entry in two places, a unit file and a registry key, and has systemd reread its
// units after either is created or removed. A handle is a number mapped to a service name, or to
// the empty name for the manager: a caller opens the manager, opens or creates a service with that
// handle, and passes the result to the stop and delete calls. A refused call leaves its code in
// lastError_, which a later success does not clear.
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorInvalidName = 123;
constexpr uint32_t kErrorInvalidServiceControl = 1052;
constexpr uint32_t kErrorServiceNotActive = 1062;
constexpr uint32_t kErrorServiceDoesNotExist = 1060;
constexpr uint32_t kErrorServiceExists = 1073;
constexpr char kServicesKey[] = "SYSTEM\\CurrentControlSet\\Services";

std::string UnitDirectory() {
    const char* dir = std::getenv("VESPERA_UNIT_DIR");
    return (dir != nullptr && *dir != '\0') ? dir : "/etc/systemd/system";
}

// A service name is a unit name of letters, digits, '-', '_' and '.'; the unit is its lower case.
bool UnitName(const char* serviceName, std::string& unit) {
    unit.clear();
    for (const char* p = serviceName; *p != '\0'; ++p) {
        const char c = *p;
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        // A '/' is refused, so the name stays a single path component below the unit directory.
        // "My_App" becomes "my_app.service", while "My App" fails at the blank.
        if (!plain && !(c >= 'A' && c <= 'Z')) return false;
        unit += LowerAscii(c);
    }
    if (unit.empty()) return false;
    unit += ".service";
    return true;
}

std::string UnitPath(const std::string& unit) { return UnitDirectory() + "/" + unit; }

uint32_t ErrorOf(int error) { return error == ENOENT ? kErrorFileNotFound : kErrorAccessDenied; }

// The executable path without the double quotes that the service entry puts around it.
std::string Unquoted(const char* binaryPath) {
    std::string path = binaryPath != nullptr ? binaryPath : "";
    // The size test keeps a lone quote from counting as both the opening and the closing one; a
    // path quoted on one side only is returned as it is.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    return path;
}

// Writes the whole file under a temporary name and renames it into place, so systemd never
// reads half a unit. Returns 0 or an errno value.
int WriteFileAtomically(const std::string& path, const std::string& text) {
    // The temporary file lies in the same directory because rename replaces a file in one step
    // only within one file system. A leftover from an interrupted run is truncated and reused, but
    // O_NOFOLLOW makes the open fail when that name is a symbolic link.
    const std::string temporary = path + ".new";
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return errno;
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The errno is saved before close and unlink can change it. A write of 0 bytes sets
            // none, so EIO keeps the result from reading as success.
            const int error = n < 0 ? errno : EIO;
            close(fd);
            unlink(temporary.c_str());
            return error;
        }
        written += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only at close, so a close that fails skips the
    // rename and the old file stays in place.
    if (close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return error;
    }
    return 0;
}

void ReloadManager() {
    const char* const argv[] = {"systemctl", "daemon-reload", nullptr};
    // The result is dropped: the files have already changed, and a failed reload does not undo the
    // creation or deletion.
    RunProgram(argv, kRequestLimitMs);
}

}  // namespace

Handle LinuxServiceManager::Fail(uint32_t error) {
    lastError_ = error;
    return 0;
}

bool LinuxServiceManager::Refuse(uint32_t error) {
    lastError_ = error;
    return false;
}

Handle LinuxServiceManager::NewHandle(const std::string& name) {
    // Numbers start at 1, as 0 means failure, and count upwards, so a closed handle is not
    // mistaken for the next one opened.
    const Handle handle = nextHandle_++;
    handles_[handle] = name;
    return handle;
}

Handle LinuxServiceManager::OpenManager(uint32_t) {
    if (geteuid() != 0) return Fail(kErrorAccessDenied);
    // Adding or removing a file needs both write and search permission on its directory.
    if (access(UnitDirectory().c_str(), W_OK | X_OK) != 0) return Fail(ErrorOf(errno));
    return NewHandle("");
}

Handle LinuxServiceManager::OpenService(Handle manager, const char* name, uint32_t) {
    if (handles_.count(manager) == 0) return Fail(kErrorInvalidHandle);
    std::string unit;
    if (!UnitName(name, unit)) return Fail(kErrorInvalidName);
    struct stat info;
    if (stat(UnitPath(unit).c_str(), &info) != 0) {
        return Fail(errno == ENOENT ? kErrorServiceDoesNotExist : kErrorAccessDenied);
    }
    return NewHandle(name);
}

Handle LinuxServiceManager::CreateService(Handle manager, const ServiceEntry& entry) {
    if (handles_.count(manager) == 0) return Fail(kErrorInvalidHandle);
    std::string unit;
    if (!UnitName(entry.name, unit)) return Fail(kErrorInvalidName);
    const std::string path = UnitPath(unit);
    struct stat info;
    // Unlike stat, lstat does not follow a link, so a symbolic link whose target is missing still
    // counts as an existing entry and is not replaced by the rename.
    if (lstat(path.c_str(), &info) == 0) return Fail(kErrorServiceExists);

    // A unit that systemd refuses to start is no entry: nothing is written for it.
    const std::string executable = Unquoted(entry.binaryPath);
    if (!ExecStartPathAccepted(executable)) return Fail(kErrorServicePathRefused);

    const std::string displayName = entry.displayName != nullptr ? entry.displayName : entry.name;
    const std::string text =
        UnitFileText(displayName, executable, LinuxRegistryBase(), UnitLayoutOfBuild());
    const int error = WriteFileAtomically(path, text);
    if (error != 0) return Fail(ErrorOf(error));

    RegKey key;
    const std::string keyPath = std::string(kServicesKey) + "\\" + entry.name;
    const uint32_t keyError =
        registry_.Create(key, RegRoot::LocalMachine, keyPath.c_str(), kKeyWrite);
    if (keyError != kErrorSuccess) {
        // The unit was written first, so it is taken away again when the key cannot be made;
        // otherwise the next attempt would find the service existing.
        unlink(path.c_str());
        return Fail(keyError);
    }
    key.Close();
    ReloadManager();
    return NewHandle(entry.name);
}

bool LinuxServiceManager::ControlService(Handle service, uint32_t control, ServiceStatus& status) {
    auto it = handles_.find(service);
    // An empty name marks the manager's handle, which stands for no unit that could be stopped.
    if (it == handles_.end() || it->second.empty()) return Refuse(kErrorInvalidHandle);
    if (control != kServiceControlStop) return Refuse(kErrorInvalidServiceControl);
    std::string unit;
    if (!UnitName(it->second.c_str(), unit)) return Refuse(kErrorInvalidName);
    const char* const argv[] = {"systemctl", "stop", "--no-block", unit.c_str(), nullptr};
    // Any result but 0 ends here, including the -1 of a systemctl that could not be started or was
    // killed at its limit.
    if (RunProgram(argv, kRequestLimitMs) != 0) return Refuse(kErrorServiceNotActive);
    status.currentState = 3;  // stop pending: the stop is queued, not awaited
    return true;
}

bool LinuxServiceManager::DeleteService(Handle service) {
    auto it = handles_.find(service);
    if (it == handles_.end() || it->second.empty()) return Refuse(kErrorInvalidHandle);
    std::string unit;
    if (!UnitName(it->second.c_str(), unit)) return Refuse(kErrorInvalidName);
    // The unit goes first: if it cannot be removed, the registry key is left untouched and the
    // entry stays whole.
    if (unlink(UnitPath(unit).c_str()) != 0) {
        return Refuse(errno == ENOENT ? kErrorServiceDoesNotExist : kErrorAccessDenied);
    }
    RegKey services;
    // Once the unit is gone the deletion counts as done, so a key that cannot be opened or deleted
    // does not change the result.
    if (registry_.Open(services, RegRoot::LocalMachine, kServicesKey, kKeyWrite) == kErrorSuccess)
        registry_.DeleteKey(services, it->second.c_str());
    ReloadManager();
    return true;
}

// Deleting a service leaves its handle in the map, so it still has to be closed here; an unknown
// handle is ignored.
void LinuxServiceManager::CloseServiceHandle(Handle handle) { handles_.erase(handle); }
