// The pending reporter: a thread of the service run that, while start or stop is pending, reports
// the pending state again every kPendingRepeatMs with the next check point. The service manager
// takes a pending state whose check point has not advanced within its wait hint for a hung
// service; a stop can wait for a whole step of the loop thread, which reports nothing meanwhile.
#include <chrono>

#include "service/service_module.h"

void ServiceModule::StartPendingReporter() {
    {
        std::lock_guard<std::mutex> hold(pendingReporterLock);
        pendingReporterEnd = false;
    }
    pendingReporter = std::thread([this] {
        std::unique_lock<std::mutex> hold(pendingReporterLock);
        while (!pendingReporterWake.wait_for(hold, std::chrono::milliseconds(pendingRepeatMs),
                                             [this] { return pendingReporterEnd; })) {
            hold.unlock();
            RepeatPendingStatus();
            hold.lock();
        }
    });
}

void ServiceModule::StopPendingReporter() {
    if (!pendingReporter.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(pendingReporterLock);
        pendingReporterEnd = true;
    }
    pendingReporterWake.notify_all();
    pendingReporter.join();
}
