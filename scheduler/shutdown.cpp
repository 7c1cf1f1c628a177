// ShutdownProc: restarts or powers off the machine in the way ShutdownKind selects, at once or
// after a notice, and only after a last look at every kind of use; a shutdown that someone else
// has scheduled is left alone.
#include "scheduler/step_calls.h"
#include "service/service_module.h"

namespace {

// The request's flags for a kind; a kind outside 1 to 4 powers off without forcing.
uint32_t ShutdownFlags(int32_t kind) {
    switch (kind) {
    case KindRestart: return kEwxShutdown | kEwxReboot;
    case KindPowerOff: return kEwxShutdown | kEwxPowerOff;
    case KindForceRestart: return kEwxShutdown | kEwxReboot | kEwxForce;
    case KindForcePowerOff: return kEwxShutdown | kEwxPowerOff | kEwxForce;
    default: return kEwxShutdown | kEwxPowerOff;
    }
}

}  // namespace

void ServiceModule::ShutdownProc(int32_t kind) {
    if (SettingsHoldRefusesShutdown(kind)) return;  // the settings file may hide use
    // The line comes first, so the log holds it also when the shutdown fails.
    VLOG_STEP(LOG, "ShutdownProc(%d)!!!\n", kind);
    // The request goes out also when the privilege could not be enabled: the system then
    // refuses it, and that refusal is logged below.
    os.power.EnableShutdownPrivilege();
    const uint32_t flags = ShutdownFlags(kind);
    if (os.power.QueryPendingShutdown() == PendingShutdown::Foreign) {
        VLOG(LOG, "     Shutdown --- a shutdown of someone else's is pending: left alone\n");
        return;
    }
    if (settings.NoticeMinutes > 0) {
        AnnounceShutdown(kind, flags);
        return;
    }
    if (LastLookFindsUse()) {
        CountPostponement();
        lastLookFoundUse = true;
        idleMinutes = 0;
        return;
    }
    RequestShutdown(flags);
}

// The processes afresh with the shutdown locks, then the clients under a client trigger. A host
// pass that a stop ended saw nothing: no power off follows it.
bool ServiceModule::LastLookFindsUse() {
    bool inUse = steps.CheckProcesses(*this);
    if (!inUse && settings.ShutdownTrigger != TriggerTime)
        inUse = steps.CheckHosts(*this) || hostPassAbandoned;
    if (inUse) VLOG(LOG, "     Shutdown --- in use at the last look: the machine stays on\n");
    return inUse;
}

// A request that the service's stop ended is no failure of the system's: the stop most often
// is the power off itself, which stops the service while the request still waits.
uint32_t ServiceModule::RequestShutdown(uint32_t flags) {
    SetWakeAlarmFor(flags, 0);
    const uint32_t error = os.power.ExitWindows(flags, 0);
    CountShutdownRequest(flags, error);
    if (error == kErrorRequestCancelled)
        VLOG(LOG, "     Shutdown --- %s ended by the service's stop\n",
             os.power.RequestName(flags));
    else if (error != 0)
        VLOG(ERR, "     Error --- %s; function error! [%d]\n", os.power.RequestName(flags), error);
    return error;
}
