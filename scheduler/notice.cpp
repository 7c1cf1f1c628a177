// The shutdown notice: with NoticeMinutes above 0 the shutdown step announces a shutdown that
// many minutes ahead to the machine's users, marked as this service's own, and the scheduler
// watches the notice to its end. Use seen during it cancels it and returns to the extension. At its end
// the service looks once more at every kind of use and, finding none, powers off itself with the
// kind's own request: the system's schedule only announces. A shutdown that is not the
// service's own is never cancelled, replaced or taken over.
// A notice that a user cancelled (seen by its state, or by a cancel or end of ours that found no
// count-down left to end), and one that ran out while the scheduler still runs (the system did
// not go down), send the scheduler into the night's hold: no second notice before the working
// hours begin.
#include <cstdio>

#include "scheduler/step_calls.h"
#include "service/service_module.h"

namespace {

constexpr uint32_t kNoticeRow = 508;
// The announced schedule ends this long after the notice's last step, so that the step finds it
// still pending (the tick may come late) and its last look ends before the system could act.
constexpr uint32_t kNoticeLeadSeconds = 30;
// What the cancel answers when no shutdown was pending any more (ERROR_NO_SHUTDOWN_IN_PROGRESS):
// a user aborted it first. Windows' count-down cannot be asked whether it still runs; this
// answer, and the process's own life past its end, are all it tells.
constexpr uint32_t kErrorNoShutdownInProgress = 1116;

// Whether the machine is in use, by the same probes as an extension step of this trigger. The
// processes are read afresh: finding nothing brings the power off nearer.
bool InUse(ServiceModule& m) {
    if (m.steps.CheckProcesses(m)) return true;
    return m.settings.ShutdownTrigger != TriggerTime && m.steps.CheckHosts(m);
}

}  // namespace

void ServiceModule::ComposeNotice(int32_t kind, char* out, int size) {
    char format[kNoticeFormatSize];
    os.strings.LoadString(os.instance, kNoticeRow, format, sizeof format);
    LocalTime down;
    os.clock.GetLocalTimeAfter(static_cast<uint32_t>(settings.NoticeMinutes), down);
    noticeEndsAt = down.hour * 100 + down.minute;
    std::snprintf(out, static_cast<size_t>(size), format, static_cast<int>(down.hour),
                  static_cast<int>(down.minute), KindText(kind), os.power.CancelCommand());
}

bool ServiceModule::AnnounceShutdown(int32_t kind, uint32_t flags) {
    char notice[kNoticeSize];
    ComposeNotice(kind, notice, sizeof notice);
    VLOG(LOG, "     Notice --- %d min: %s\n", settings.NoticeMinutes, notice);
    const uint32_t seconds =
        static_cast<uint32_t>(settings.NoticeMinutes) * 60u + kNoticeLeadSeconds;
    const uint32_t error = os.power.ScheduleShutdown(flags, seconds, notice);
    if (error != 0) {
        VLOG(ERR, "     Error --- %s; function error! [%d]\n", os.power.ScheduleName(), error);
        return false;
    }
    noticeRunning = true;
    noticeMinutes = 0;
    noticeFlags = flags;
    return true;
}

void ServiceModule::NoticeStep() {
    ++noticeMinutes;
    switch (os.power.QueryPendingShutdown()) {
    case PendingShutdown::None: EndNoticeCancelledByUser(); return;
    case PendingShutdown::Foreign:
        VLOG(LOG, "     Notice --- replaced by a shutdown of someone else's: left alone\n");
        EndNotice(ModeHold);
        return;
    case PendingShutdown::Own: break;
    }
    if (noticeMinutes >= static_cast<uint32_t>(settings.NoticeMinutes)) {
        EndOfNotice();
    } else if (InUse(*this)) {
        CancelForUse();
    }
}

void ServiceModule::EndOfNotice() {
    if (LastLookFindsUse()) {
        CancelForUse();
        return;
    }
    // The count-down ends before the service's own request, so that it cannot act by itself
    // meanwhile; one that a user has already aborted ends the notice without a shutdown.
    if (os.power.EndCountDown() == kErrorNoShutdownInProgress) {
        EndNoticeCancelledByUser();
        return;
    }
    VLOG(LOG, "     Notice --- end: the system shuts down\n");
    // A refused request withdraws the announcement; one that the stop ended leaves it to end by
    // itself, as it does nothing at its end.
    const uint32_t error = RequestShutdown(noticeFlags);
    if (error != 0 && error != kErrorRequestCancelled &&
        os.power.QueryPendingShutdown() == PendingShutdown::Own)
        CancelOwnShutdown("the request failed");
    EndNotice(ModeHold);
    nightHold = true;  // should the system not go down, no second notice tonight
    noticeOutlived = true;
}

// Use seen during the notice, or at its last look: the announcement is withdrawn and the
// extension goes on; a count-down that a user has already aborted holds for the night instead.
void ServiceModule::CancelForUse() {
    CountPostponement();
    if (CancelOwnShutdown("in use") == kErrorNoShutdownInProgress) {
        EndNoticeCancelledByUser();
        return;
    }
    idleMinutes = 0;
    EndNotice(ModeExtend);
}

void ServiceModule::EndNoticeCancelledByUser() {
    VLOG(LOG, "     Notice --- cancelled by a user\n");
    EndNotice(ModeHold);
    nightHold = true;
}

void ServiceModule::EndNotice(int32_t nextMode) {
    noticeRunning = false;
    noticeMinutes = 0;
    holdMinutes = 0;
    Mode = nextMode;
}

uint32_t ServiceModule::CancelOwnShutdown(const char* why) {
    VLOG(LOG, "     Notice --- cancelled: %s\n", why);
    const uint32_t error = os.power.CancelShutdown();
    if (error == kErrorNoShutdownInProgress)
        VLOG(LOG, "     Notice --- already cancelled by a user\n");
    else if (error != 0)
        VLOG(ERR, "     Error --- CancelShutdown(); function error! [%d]\n", error);
    return error;
}

void ServiceModule::CancelNoticeAtStop() {
    if (!noticeRunning) return;
    noticeRunning = false;
    if (os.power.QueryPendingShutdown() == PendingShutdown::Own)
        CancelOwnShutdown("the service stops");
}

void ServiceModule::CancelLeftoverShutdown() {
    if (os.power.QueryPendingShutdown() != PendingShutdown::Own) return;
    CancelOwnShutdown("left by an earlier run of the service");
    WriteEventWarning("A shutdown announced by an earlier run of the service was cancelled");
}
