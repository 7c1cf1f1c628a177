// ShutdownProc: restarts or powers off the machine in the way ShutdownKind selects.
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
    if (settings.NoticeMinutes > 0) {
        AnnounceShutdown(kind, flags);
        return;
    }
    SetWakeAlarmFor(flags, 0);
    const uint32_t error = os.power.ExitWindows(flags, 0);
    if (error != 0) {
        VLOG(ERR, "     Error --- %s; function error! [%d]\n", os.power.RequestName(flags), error);
    }
}
