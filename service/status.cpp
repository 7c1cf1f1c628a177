// Status reports to the service manager. A pending state carries a wait hint and a check point
// that advances with every report of the same state; every other state reports both as 0.
#include "service/service_module.h"

namespace {

constexpr uint32_t kAcceptStop = 1;  // SERVICE_ACCEPT_STOP

bool IsPending(uint32_t state) {
    return state == kServiceStartPending || state == kServiceStopPending;
}

// No control is accepted while start is pending: the loop that a stop ends does not run yet, so
// the manager refuses the stop (the user sends it again once the service runs) instead of
// handing it to a handler that could only remember it.
uint32_t ControlsAcceptedIn(uint32_t state) {
    return state == kServiceStartPending ? 0 : kAcceptStop;
}

}  // namespace

// Once stop is pending, the service never shows running again: a start-up that ends after a stop
// was taken reports nothing, and the loop ends without running a step.
bool ServiceModule::ReportStatus(uint32_t state) {
    std::lock_guard<std::mutex> hold(statusLock);
    if (state == kServiceRunning && status.currentState == kServiceStopPending) return false;
    const bool samePending =
        IsPending(state) && status.currentState == state && status.checkPoint != 0;
    status.currentState = state;
    status.controlsAccepted = ControlsAcceptedIn(state);
    if (IsPending(state)) {
        status.checkPoint = samePending ? status.checkPoint + 1 : 1;
        status.waitHint = kPendingWaitHintMs;
        if (!samePending) pendingRepeats = 0;
    } else {
        status.checkPoint = 0;
        status.waitHint = 0;
    }
    return os.dispatcher.SetStatus(statusHandle, status);
}

bool ServiceModule::RepeatPendingStatus() {
    std::lock_guard<std::mutex> hold(statusLock);
    if (!IsPending(status.currentState) || status.checkPoint == 0) return false;
    if (pendingRepeats >= kMaxPendingRepeats) return false;  // no progress to claim any more
    ++pendingRepeats;
    ++status.checkPoint;
    os.dispatcher.SetStatus(statusHandle, status);
    return true;
}
