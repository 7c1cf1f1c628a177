// FakeServiceDispatcher: records status reports and the handler; the test decides whether the
// process counts as started by the service manager (then the main routine runs on this thread).
#pragma once

#include <string>
#include <vector>

#include "platform/services.h"

class FakeServiceDispatcher : public ServiceDispatcher {
public:
    bool StartDispatcher(const char* serviceName, ServiceMainFunction serviceMain) override {
        dispatchedName = serviceName;
        ++dispatcherCalls;
        if (!startedByServiceManager) return false;
        serviceMain(0, nullptr);
        return true;
    }
    Handle RegisterHandler(const char* serviceName, ServiceHandlerFunction function) override {
        handlerName = serviceName;
        handler = function;
        return handlerResult;
    }
    bool SetStatus(Handle statusHandle, const ServiceStatus& status) override {
        reportedHandles.push_back(statusHandle);
        reports.push_back(status);
        return setStatusResult;
    }
    void PublishDescription(const char* description) override { published = description; }
    void PublishStatus(const char* status) override { statuses.push_back(status); }
    void ReportAlive(uint32_t nextWithinMs) override { alive.push_back(nextWithinMs); }
    void ReportReloading(bool reloading) override { reloadReports.push_back(reloading); }

    bool startedByServiceManager = false;
    Handle handlerResult = 7;
    bool setStatusResult = true;
    int dispatcherCalls = 0;
    std::string dispatchedName;
    std::string handlerName;
    ServiceHandlerFunction handler = nullptr;
    std::vector<Handle> reportedHandles;
    std::vector<ServiceStatus> reports;
    std::string published;
    std::vector<std::string> statuses;  // every living status, in order
    std::vector<uint32_t> alive;        // the promise of every alive report, in order
    std::vector<bool> reloadReports;    // every reload report: true begun, false done
};
