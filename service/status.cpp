// Status reports to the service manager. A pending state carries a wait hint and a check point
// that advances with every report of the same state; every other state reports both as 0.
#include "service/service_module.h"

namespace {

bool IsPending(uint32_t state) {
    return state == kServiceStartPending || state == kServiceStopPending;
}

}  // namespace

bool ServiceModule::ReportStatus(uint32_t state) {
    std::lock_guard<std::mutex> hold(statusLock);
    const bool samePending =
        IsPending(state) && status.currentState == state && status.checkPoint != 0;
    status.currentState = state;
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
