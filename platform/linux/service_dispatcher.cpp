// The dispatcher: the stop signals (SIGTERM, and SIGINT alike) and SIGHUP are blocked before the
// service thread starts, so every thread of the service inherits the block and they reach only
// the dispatcher thread's sigwait. SIGHUP, which `systemctl reload` sends (ExecReload=) and so
// do log-rotation scripts, is the reload (the Windows parameter-change control), never a stop.
// SIGPIPE is ignored. The
// service thread ends the wait with a private wake-up signal once the main routine returns.
//
// Like the Windows service manager, which sends no stop to a service that does not accept it
// yet, a SIGTERM that arrives before the service reports running with stop accepted is held and
// delivered as soon as it does.
#include "platform/linux/service_dispatcher.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/linux/sd_notify.h"

namespace {

constexpr int kWakeSignal = SIGUSR2;
constexpr uint32_t kAcceptStop = 1;
constexpr uint32_t kStateStopPending = 3;
constexpr uint32_t kStateRunning = 4;
constexpr uint32_t kControlStop = 1;
constexpr uint32_t kControlParamChange = 6;

sigset_t DispatcherSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, kWakeSignal);
    return set;
}

}  // namespace

bool LinuxServiceDispatcher::StartDispatcher(const char* serviceName,
                                             ServiceMainFunction serviceMain) {
    if (!NotifySocketPresent()) return false;  // not started by the service manager
    std::signal(SIGPIPE, SIG_IGN);
    const sigset_t signals = DispatcherSignals();
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return false;
    dispatcherThread_ = pthread_self();
    dispatching_ = true;

    std::string name = serviceName;
    std::thread serviceThread([&] {
        char* argv[] = {name.data(), nullptr};
        serviceMain(1, argv);
        pthread_kill(dispatcherThread_, kWakeSignal);  // sent once, taken by the loop below
    });
    for (;;) {
        int signal = 0;
        if (sigwait(&signals, &signal) != 0) continue;
        if (signal == kWakeSignal) break;
        if (signal == SIGTERM || signal == SIGINT) DeliverStop();
        if (signal == SIGHUP) DeliverReload();
    }
    serviceThread.join();
    dispatching_ = false;
    handler_ = nullptr;
    // The signals stay blocked: a late SIGTERM must not kill a process that has stopped cleanly
    // and is about to end with its exit code.
    return true;
}

// On the dispatcher thread.
void LinuxServiceDispatcher::DeliverStop() {
    ServiceHandlerFunction handler = handler_.load();
    if (handler == nullptr || state_ != kStateRunning || (accepted_ & kAcceptStop) == 0) {
        stopHeld_ = true;
        return;
    }
    stopHeld_ = false;
    handler(kControlStop);
}

// On the dispatcher thread. A reload before the service runs is held, as a stop is: the start-up
// is still reading the settings, and reads them again once it runs.
void LinuxServiceDispatcher::DeliverReload() {
    ServiceHandlerFunction handler = handler_.load();
    if (handler == nullptr || state_ != kStateRunning) {
        reloadHeld_ = true;
        return;
    }
    reloadHeld_ = false;
    handler(kControlParamChange);
}

Handle LinuxServiceDispatcher::RegisterHandler(const char*, ServiceHandlerFunction handler) {
    if (!dispatching_ || handler == nullptr) return 0;
    handler_ = handler;
    return 1;
}

bool LinuxServiceDispatcher::SetStatus(Handle statusHandle, const ServiceStatus& status) {
    if (statusHandle == 0 || !dispatching_) return false;
    const uint32_t previous = state_;
    state_ = status.currentState;
    accepted_ = status.controlsAccepted;
    bool sent = true;
    if (status.currentState == kStateRunning) {
        std::string message = "READY=1";
        {
            std::lock_guard<std::mutex> hold(descriptionLock_);
            if (!description_.empty()) message += "\nSTATUS=" + description_;
        }
        sent = SdNotify(message.c_str());
    } else if (status.currentState == kStateStopPending && previous != kStateStopPending) {
        // Once: a repeated pending report only advances its check point.
        sent = SdNotify("STOPPING=1");
    }
    // A held stop goes to the dispatcher thread again, now that it can be delivered.
    if (status.currentState == kStateRunning && stopHeld_) pthread_kill(dispatcherThread_, SIGTERM);
    if (status.currentState == kStateRunning && reloadHeld_)
        pthread_kill(dispatcherThread_, SIGHUP);
    return sent;
}

void LinuxServiceDispatcher::PublishDescription(const char* description) {
    std::string text = description != nullptr ? description : "";
    // The notify protocol is line-based: a description is one line.
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    {
        std::lock_guard<std::mutex> hold(descriptionLock_);
        description_ = text;
    }
    if (NotifySocketPresent()) SdNotify(("STATUS=" + text).c_str());
}

namespace {

// The notify protocol is line-based: a status is one line.
std::string OneLine(const char* text) {
    std::string line = text != nullptr ? text : "";
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return line;
}

// True when systemd watches this process: $WATCHDOG_USEC set, and $WATCHDOG_PID, when set, ours.
bool Watched() {
    const char* usec = std::getenv("WATCHDOG_USEC");
    if (usec == nullptr || *usec == '\0') return false;
    const char* pid = std::getenv("WATCHDOG_PID");
    return pid == nullptr || std::strtoll(pid, nullptr, 10) == static_cast<long long>(getpid());
}

}  // namespace

void LinuxServiceDispatcher::PublishStatus(const char* status) {
    if (NotifySocketPresent()) SdNotify(("STATUS=" + OneLine(status)).c_str());
}

void LinuxServiceDispatcher::ReportAlive(uint32_t nextWithinMs) {
    if (!NotifySocketPresent() || !Watched()) return;
    const uint64_t usec = static_cast<uint64_t>(nextWithinMs) * 1000u;
    std::string message = "WATCHDOG=1";
    if (usec != 0 && usec != watchdogUsec_) {
        message += "\nWATCHDOG_USEC=" + std::to_string(usec);
        watchdogUsec_ = usec;
    }
    SdNotify(message.c_str());
}

// systemd 253 and later take the reload's start from MONOTONIC_USEC= (the monotonic clock at the
// moment the reload begins); 252 ignores the field.
void LinuxServiceDispatcher::ReportReloading(bool reloading) {
    if (!NotifySocketPresent()) return;
    if (!reloading) {
        SdNotify("READY=1");
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t usec =
        static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
    SdNotify(("RELOADING=1\nMONOTONIC_USEC=" + std::to_string(usec)).c_str());
}
