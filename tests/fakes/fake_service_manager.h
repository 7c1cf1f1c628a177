// FakeServiceManager: the service manager's entries in memory. Every call is recorded, in
// "Name detail" form, in `calls` and, when a test sets it, in a journal shared with other fakes;
// each operation's failure can be scripted. Open handles are tracked so that leaks show.
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/services.h"

class FakeServiceManager : public ServiceManager {
public:
    struct CreatedEntry {
        std::string name, displayName, binaryPath, dependencies;
        uint32_t access, serviceType, startType, errorControl;
    };

    Handle OpenManager(uint32_t access) override {
        Record("OpenManager " + Hex(access));
        if (!managerOpens || managerOpensLeft == 0) return Fail(managerError);
        if (managerOpensLeft > 0) --managerOpensLeft;
        return NewHandle("manager");
    }
    Handle OpenService(Handle manager, const char* name, uint32_t access) override {
        Record("OpenService " + std::string(name) + " " + Hex(access));
        if (handles.count(manager) == 0) return Fail(6);
        if (installed.count(name) == 0) return Fail(1060);  // ERROR_SERVICE_DOES_NOT_EXIST
        if ((access & ~kServiceQueryConfig) != 0 && failOpenForChange) return Fail(5);
        return NewHandle(name);
    }
    Handle CreateService(Handle manager, const ServiceEntry& entry) override {
        Record("CreateService " + std::string(entry.name));
        if (handles.count(manager) == 0) return Fail(6);
        if (failCreate) return Fail(createError);
        if (installed.count(entry.name) != 0) return Fail(1073);  // ERROR_SERVICE_EXISTS
        std::string dependencies;
        for (const char* d = entry.dependencies; d != nullptr && *d != '\0';
             d += std::string(d).size() + 1)
            dependencies += std::string(d) + ";";
        created.push_back({entry.name, entry.displayName, entry.binaryPath, dependencies,
                           entry.access, entry.serviceType, entry.startType, entry.errorControl});
        installed.insert(entry.name);
        return NewHandle(entry.name);
    }
    bool ControlService(Handle service, uint32_t control, ServiceStatus&) override {
        Record("ControlService " + std::to_string(control));
        return handles.count(service) != 0;
    }
    bool DeleteService(Handle service) override {
        Record("DeleteService");
        auto it = handles.find(service);
        if (it == handles.end()) return false;
        if (failDelete) {
            lastError = deleteError;
            return false;
        }
        // The manager may keep reporting an entry that is only marked for deletion.
        if (!keepAfterDelete) installed.erase(it->second);
        return true;
    }
    void CloseServiceHandle(Handle handle) override {
        Record("CloseServiceHandle");
        handles.erase(handle);
    }
    uint32_t LastError() override { return lastError; }

    size_t OpenHandles() const { return handles.size(); }

    // Script.
    bool managerOpens = true;
    int managerOpensLeft = -1;  // opens that succeed before every further one fails; -1 no limit
    uint32_t managerError = 5;
    bool failOpenForChange = false;
    bool failCreate = false;
    bool failDelete = false;
    bool keepAfterDelete = false;
    uint32_t createError = 5;  // the error of a scripted CreateService failure
    uint32_t deleteError = 5;  // the error of a scripted DeleteService failure
    std::set<std::string> installed;

    // Record.
    std::vector<std::string> calls;
    std::vector<std::string>* journal = nullptr;
    std::vector<CreatedEntry> created;
    std::map<Handle, std::string> handles;
    uint32_t lastError = 0;

private:
    Handle nextHandle_ = 500;
    void Record(const std::string& call) {
        calls.push_back(call);
        if (journal != nullptr) journal->push_back(call);
    }
    Handle Fail(uint32_t error) {
        lastError = error;
        return 0;
    }
    Handle NewHandle(const std::string& what) {
        Handle h = nextHandle_++;
        handles[h] = what;
        return h;
    }
    static std::string Hex(uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", value);
        return text;
    }
};
