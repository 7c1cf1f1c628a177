// The run routine: start-up, the thread message loop that runs one step per accepted tick, and
// tear-down; the one-minute tick timer; and the stop request and the tick test that the control
// handler and the programs use from other threads.
#include "service/service_module.h"

namespace {

constexpr uintptr_t kTickEventId = static_cast<uintptr_t>(-1);
constexpr uint32_t kTickPeriodMs = 60000;
// Beyond the tick, a step takes the probes' time: the process scan, a host pass bounded by one
// SocketTimeout (counted twice, for the pass of a step that follows at once) and the helper
// programs, each bounded by its limit: at a notice's end the lock question (5 s), the request
// (20 s) and, when it is refused, the cancel (20 s). The margin covers those, a slow scan and a
// loaded machine.
constexpr uint32_t kStepMarginMs = 60000;
// "This process cannot take the one-instance lock: run it as an administrator."
constexpr uint32_t kStringLockRefused = 802;

}  // namespace

void ServiceModule::RunScheduler() {
    // Start-up. No result is examined: the called parts log their own failures and the loop
    // starts in every case.
    loopThreadId = os.runtime.GetCurrentThreadId();
    os.messages.OpenQueue();  // from here on a stop's quit message reaches the loop
    // A second scheduler of the same executable would share the log and power off as well: it
    // stops here, before it reads the settings, opens the log or starts the tick.
    if (!os.runtime.HoldInstanceLock()) {
        if (os.runtime.InstanceLockHeldElsewhere()) {
            status.win32ExitCode = kErrorServiceAlreadyRunning;
            WriteEventLog(
                "Another instance of this executable is running: this one does not start");
        } else {
            // Not another instance: this process may not take the lock (on Windows, a direct run
            // that is not elevated).
            status.win32ExitCode = kErrorAccessDenied;
            char text[kServiceNameSize];
            os.strings.LoadString(os.instance, kStringLockRefused, text, sizeof text);
            WriteEventLog("%s", text);
        }
        return;
    }
    os.com.CoInitialize();
    ReadSettings();
    // A shutdown of ours that an earlier run announced is watched by nobody: it goes.
    CancelLeftoverShutdown();
    WarnWritableOwnFiles();
    WriteDescription();
    OpenPingSocket();
    SampleLoad();  // the first reading, for the first look to measure from
    StartTick();
    prevMode = -1;
    holdMinutes = 0;
    nightHold = false;
    noticeOutlived = false;
    Mode = ModeStandby;
    idleMinutes = 0;
    extendMinutes = 0;
    lapMinutes = 0;
    os.com.CoInitializeSecurity(AppIdGuid, kRpcAuthnLevelPkt, kRpcImpLevelImpersonate);
    os.com.RegisterClassObjects(comModule, kClsctxLocalServer | kClsctxRemoteServer,
                                kRegclsMultipleUse);
    WriteEventLog("Service started");
    // A stop taken during the start-up (its quit may have found no queue): no step runs.
    const bool stoppedEarly = stopRequested.load();
    if (stoppedEarly) VLOG(LOG, "   Message Loop --- stop requested during start-up\n");
    if (runningAsService && !stoppedEarly) {
        ReportStatus(kServiceRunning);
        ReportAlive();
        PublishLivingStatus();
    }
    if (!stoppedEarly) WriteMetrics(os.clock.MonotonicMs());  // the figures before the first step
    VLOG(LOG, "   Message Loop --- Start\n");

    // The loop. A tick counts only while its id is the running timer's, so ticks queued before
    // StopTick run no step, and none runs while no timer is recorded (id 0), not even a tick
    // re-posted under 0. An error result ends the loop as the quit message does.
    ThreadMessage message;
    while (!stoppedEarly) {
        const int result = os.messages.GetMessage(message);
        if (result == 0) break;
        if (result < 0) {
            VLOG(ERR, "     Error --- GetMessage(); function error!\n");
            break;
        }
        const bool reload = message.message == kWmReloadSettings;
        const bool tick = IsRunningTick(message);
        if (reload) ReloadSettings();  // between two steps, on this thread
        if (tick) SchedulerTick();
        if ((reload || tick) && runningAsService) {
            ReportAlive();
            PublishLivingStatus();
        }
        os.messages.DispatchMessage(message);
    }

    // Tear-down.
    VLOG(LOG, "   Message Loop --- End\n");
    CancelNoticeAtStop();
    os.com.RevokeClassObjects(comModule);
    os.com.CoUninitialize();
    StopTick();
    ClosePingSocket();
    ForgetRunningSettings();
    VLOG(LOG, " Vespera --- Terminate\n");
    CloseLog();
}

// Either thread may start or stop the tick; the exchange makes sure that a timer is started and
// killed once, and that a tick is never accepted under the id of a timer already killed.
void ServiceModule::StartTick() {
    if (tickTimerId.load() != 0) return;
    const uintptr_t id = os.messages.SetTimer(kTickEventId, kTickPeriodMs);
    if (id == 0) {
        // No timer: no step runs; the loop still ends on the quit message.
        VLOG(ERR, "     Error --- SetTimer(); function error!\n");
        return;
    }
    uintptr_t none = 0;
    if (!tickTimerId.compare_exchange_strong(none, id)) os.messages.KillTimer(id);
}

void ServiceModule::StopTick() {
    const uintptr_t id = tickTimerId.exchange(0);
    if (id != 0) os.messages.KillTimer(id);
}

void ServiceModule::ReportAlive() {
    const uint64_t pass = 2ull * static_cast<uint32_t>(settings.SocketTimeout);
    const uint64_t within = kTickPeriodMs + kStepMarginMs + pass;
    os.dispatcher.ReportAlive(within < UINT32_MAX ? static_cast<uint32_t>(within) : UINT32_MAX);
}

bool ServiceModule::RequestStop() {
    const uint32_t loopThread = loopThreadId.load();
    return loopThread != 0 && os.messages.PostThreadMessage(loopThread, kWmQuit, 0, 0);
}

bool ServiceModule::IsRunningTick(const ThreadMessage& message) const {
    const uintptr_t tick = tickTimerId.load();
    return message.message == kWmTimer && tick != 0 && message.wParam == tick;
}
