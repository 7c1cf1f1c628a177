// LinuxServiceManager: the service entry is the systemd unit <name>.service in $VESPERA_UNIT_DIR
// (default /etc/systemd/system); creating it also creates the service's registry key
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\<name>, deleting it removes both.
// systemctl (found on PATH) reloads the manager after each change and sends the stop.
#pragma once

#include <map>
#include <string>

#include "platform/registry.h"
#include "platform/services.h"

class LinuxServiceManager : public ServiceManager {
public:
    explicit LinuxServiceManager(Registry& registry) : registry_(registry) {}

    // 0 with error 5 unless the process is root and may write the unit directory.
    Handle OpenManager(uint32_t access) override;
    // 0 with error 1060 when the unit file does not exist.
    Handle OpenService(Handle manager, const char* name, uint32_t access) override;
    // Writes the unit (0 with error 1073 when it exists, 161 when systemd would refuse to start
    // the path) and the registry key; the unit is not enabled and not started. entry.binaryPath
    // is the executable path in double quotes.
    Handle CreateService(Handle manager, const ServiceEntry& entry) override;
    // Stop only: systemctl stop --no-block; true when systemctl accepted it.
    bool ControlService(Handle service, uint32_t control, ServiceStatus& status) override;
    // Removes the unit file and the registry key.
    bool DeleteService(Handle service) override;
    void CloseServiceHandle(Handle handle) override;
    uint32_t LastError() override { return lastError_; }

private:
    Handle Fail(uint32_t error);  // 0, with the error recorded
    bool Refuse(uint32_t error);  // false, with the error recorded
    Handle NewHandle(const std::string& name);

    Registry& registry_;
    uint32_t lastError_ = 0;
    std::map<Handle, std::string> handles_;  // open handle -> service name ("" for the manager)
    Handle nextHandle_ = 1;
};
