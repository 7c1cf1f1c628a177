// The service's main routine, which the dispatcher runs on the service thread, and the control
// handler, which the service manager calls on the dispatcher thread. A stop reaches the loop thread
// as the quit message it posts, and as the stop flag, which the loop reads once its queue exists:
// a stop that came before the queue (its post fails) is still honoured when the loop starts.
#include "service/service_module.h"

namespace {

constexpr uint32_t kControlStop = 1;
constexpr uint32_t kControlPause = 2;
constexpr uint32_t kControlContinue = 3;
constexpr uint32_t kControlInterrogate = 4;
constexpr uint32_t kControlShutdown = 5;
constexpr uint32_t kControlParamChange = 6;

}  // namespace

void ServiceModule::ServiceMainEntry(uint32_t, char**) {
    status.currentState = kServiceStartPending;  // in the record only, not reported yet
    statusHandle = os.dispatcher.RegisterHandler(serviceName, ControlHandlerCallback);
    if (statusHandle == 0) {
        WriteEventLog("Handler not installed");
        return;
    }
    ReportStatus(kServiceStartPending);  // with its wait hint and the first check point
    status.win32ExitCode = 0;
    StartPendingReporter();  // advances the check point while start or stop is pending

    RunScheduler();  // reports running after its start-up; a stop reports stop pending

    StopPendingReporter();  // so that nothing is reported after the stopped state
    ReportStatus(kServiceStopped);
    WriteEventLog("Service stopped");
}

// A direct run's stop request, on the console's thread: the loop ends as on the stop control,
// without the handler's line or a status report.
void ServiceModule::StopDirectRun() {
    stopRequested = true;
    StopTick();
    RequestStop();
    os.icmp.Interrupt();
    os.power.Interrupt();  // so is a helper program that the step waits for
    os.linkLayer.Interrupt();
    os.sessions.Interrupt();
}

// Returns at once in every case; it never waits for the loop thread.
void ServiceModule::ControlHandler(uint32_t control) {
    switch (control) {
    case kControlStop:
        VLOG(LOG, "     Handler action --- SERVICE_CONTROL_STOP\n");
        StopTick();  // a tick still queued no longer matches and runs no step
        stopRequested = true;
        ReportStatus(kServiceStopPending);
        RequestStop();
        os.icmp.Interrupt();   // a host pass in progress gives way at once
        os.power.Interrupt();  // so is a helper program that the step waits for
        os.linkLayer.Interrupt();
        os.sessions.Interrupt();  // and a question about the users' sessions
        break;
    case kControlPause:
        VLOG(LOG, "     Handler action --- SERVICE_CONTROL_PAUSE\n");
        StopTick();
        break;
    case kControlContinue:
        VLOG(LOG, "     Handler action --- SERVICE_CONTROL_CONTINUE\n");
        StartTick();
        break;
    case kControlInterrogate:
        VLOG(LOG, "     Handler action --- SERVICE_CONTROL_INTERROGATE\n");
        break;
    case kControlShutdown:
        VLOG(LOG, "     Handler action --- SERVICE_CONTROL_SHUTDOWN\n");
        StopTick();
        break;
    case kControlParamChange:
        // The loop reads the settings again between two steps, never here on this thread.
        VLOG(LOG, "     Handler action --- SERVICE_CONTROL_PARAMCHANGE\n");
        if (const uint32_t loop = loopThreadId.load(); loop != 0)
            os.messages.PostThreadMessage(loop, kWmReloadSettings, 0, 0);
        break;
    default: WriteEventLog("Bad service request"); break;
    }
}
