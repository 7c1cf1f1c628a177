// The shutdown notice: with NoticeMinutes above 0 the shutdown step asks the system for a
// shutdown that many minutes ahead, announced to the machine's users, and the scheduler watches
// the notice run out. Use seen during it cancels the shutdown and returns to the extension. A
// notice that a user cancelled (seen by its state, or by a cancel of ours that found nothing to
// cancel), and one that ran out while the scheduler still runs (the system did not go down),
// send the scheduler into the night's hold: no second notice before the working hours begin.
#include <cstdio>

#include "scheduler/step_calls.h"
#include "service/service_module.h"

namespace {

constexpr uint32_t kNoticeRow = 508;
// What the cancel answers when no shutdown was pending any more (ERROR_NO_SHUTDOWN_IN_PROGRESS):
// a user aborted it first. Windows' count-down cannot be asked whether it still runs; this
// answer, and the process's own life past its end, are all it tells.
constexpr uint32_t kErrorNoShutdownInProgress = 1116;

// Whether the machine is in use, by the same probes as an extension step of this trigger. The
// processes are read afresh: finding nothing lets the announced shutdown go ahead.
bool InUse(ServiceModule& m) {
    if (stepCalls.checkProcesses(m, ProcessScan::Afresh)) return true;
    return m.settings.ShutdownTrigger != TriggerTime && stepCalls.checkHosts(m);
}

}  // namespace

void ServiceModule::ComposeNotice(int32_t kind, char* out, int size) {
    char format[kNoticeFormatSize];
    os.strings.LoadString(os.instance, kNoticeRow, format, sizeof format);
    LocalTime now;
    os.clock.GetLocalTime(now);
    const int32_t downAt = (now.hour * 60 + now.minute + settings.NoticeMinutes) % 1440;
    noticeEndsAt = downAt / 60 * 100 + downAt % 60;
    std::snprintf(out, static_cast<size_t>(size), format, downAt / 60, downAt % 60, KindText(kind),
                  os.power.CancelCommand());
}

bool ServiceModule::AnnounceShutdown(int32_t kind, uint32_t flags) {
    char notice[kNoticeSize];
    ComposeNotice(kind, notice, sizeof notice);
    VLOG(LOG, "     Notice --- %d min: %s\n", settings.NoticeMinutes, notice);
    const uint32_t minutes = static_cast<uint32_t>(settings.NoticeMinutes);
    SetWakeAlarmFor(flags, minutes);
    const uint32_t error = os.power.ScheduleShutdown(flags, minutes, notice);
    if (error != 0) {
        VLOG(ERR, "     Error --- %s; function error! [%d]\n", os.power.ScheduleName(), error);
        return false;
    }
    noticeRunning = true;
    noticeMinutes = 0;
    return true;
}

void ServiceModule::NoticeStep() {
    ++noticeMinutes;
    if (!os.power.ShutdownPending()) {
        VLOG(LOG, "     Notice --- cancelled by a user\n");
        EndNotice(ModeHold);
        nightHold = true;
    } else if (noticeMinutes >= static_cast<uint32_t>(settings.NoticeMinutes)) {
        VLOG(LOG, "     Notice --- end: the system shuts down\n");
        EndNotice(ModeHold);
        nightHold = true;  // should the system not go down, no second notice tonight
        noticeOutlived = true;
    } else if (InUse(*this)) {
        const uint32_t error = os.power.CancelShutdown();
        if (error == kErrorNoShutdownInProgress) {
            VLOG(LOG, "     Notice --- cancelled by a user\n");
            EndNotice(ModeHold);
            nightHold = true;
            return;
        }
        if (error != 0) VLOG(ERR, "     Error --- CancelShutdown(); function error! [%d]\n", error);
        VLOG(LOG, "     Notice --- cancelled: in use\n");
        idleMinutes = 0;
        EndNotice(ModeExtend);
    }
}

void ServiceModule::EndNotice(int32_t nextMode) {
    noticeRunning = false;
    noticeMinutes = 0;
    holdMinutes = 0;
    Mode = nextMode;
}

void ServiceModule::CancelNoticeAtStop() {
    if (!noticeRunning || !os.power.ShutdownPending()) return;
    VLOG(LOG, "     Notice --- cancelled: the service stops\n");
    const uint32_t error = os.power.CancelShutdown();
    if (error == kErrorNoShutdownInProgress) {
        VLOG(LOG, "     Notice --- already cancelled by a user\n");
    } else if (error != 0) {
        VLOG(ERR, "     Error --- CancelShutdown(); function error! [%d]\n", error);
    }
    noticeRunning = false;
}
