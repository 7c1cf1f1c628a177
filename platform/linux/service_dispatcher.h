// LinuxServiceDispatcher: started by systemd with NOTIFY_SOCKET set, the calling (main) thread
// becomes the dispatcher thread: it runs the service's main routine on a new thread and turns
// SIGTERM and SIGINT into the stop control and SIGHUP into the parameter-change control (the
// reload), delivered to the registered handler on the dispatcher thread.
// Status goes out over the notify protocol: running as READY=1 (with STATUS= the published
// description), stop pending as STOPPING=1.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include <pthread.h>

#include "platform/services.h"

class LinuxServiceDispatcher : public ServiceDispatcher {
public:
    bool StartDispatcher(const char* serviceName, ServiceMainFunction serviceMain) override;
    Handle RegisterHandler(const char* serviceName, ServiceHandlerFunction handler) override;
    bool SetStatus(Handle statusHandle, const ServiceStatus& status) override;
    void PublishDescription(const char* description) override;
    // STATUS= the text, as one line.
    void PublishStatus(const char* status) override;
    // WATCHDOG=1 when systemd watches the service ($WATCHDOG_USEC); the first report, and any
    // that promises another time, also sets the watchdog's time to the promise (WATCHDOG_USEC=).
    void ReportAlive(uint32_t nextWithinMs) override;
    // RELOADING=1 with MONOTONIC_USEC= the monotonic clock, then READY=1 once done.
    void ReportReloading(bool reloading) override;

private:
    void DeliverStop();
    void DeliverReload();

    std::atomic<bool> dispatching_{false};
    std::atomic<ServiceHandlerFunction> handler_{nullptr};
    std::atomic<uint32_t> state_{1};       // the state last reported
    std::atomic<uint32_t> accepted_{0};    // the controls last reported as accepted
    std::atomic<bool> stopHeld_{false};    // a SIGTERM that came before stop was accepted
    std::atomic<bool> reloadHeld_{false};  // a SIGHUP that came before the service ran
    pthread_t dispatcherThread_{};
    std::mutex descriptionLock_;
    std::string description_;
    uint64_t watchdogUsec_ = 0;  // the time last set; touched only by the scheduler's thread
};
