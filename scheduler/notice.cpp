// The shutdown notice: with NoticeMinutes above 0 the shutdown step announces a shutdown that
// many minutes ahead to the machine's users, marked as this service's own, and the scheduler
// watches the notice to its end. Use seen during it cancels it and returns to the extension; a
// user who cancels it sends the scheduler into the hold, as after a refused shutdown. At its end
// the service looks once more at every kind of use and, finding none, powers off itself with the
// kind's own request: the system's schedule only announces. A shutdown that is not the
// service's own is never cancelled, replaced or taken over.
#include <cstdio>

#include "scheduler/step_calls.h"
#include "service/service_module.h"

namespace {

constexpr uint32_t kNoticeRow = 508;
// The announced schedule ends this long after the notice's last step, so that the step finds it
// still pending (the tick may come late) and its last look ends before the system could act.
constexpr uint32_t kNoticeLeadSeconds = 30;

// Whether the machine is in use, by the same probes as an extension step of this trigger. The
// processes are read afresh: finding nothing brings the power off nearer.
bool InUse(ServiceModule& m) {
    if (stepCalls.checkProcesses(m)) return true;
    return m.settings.ShutdownTrigger != TriggerTime && stepCalls.checkHosts(m);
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
    case PendingShutdown::None:
        VLOG(LOG, "     Notice --- cancelled by a user\n");
        EndNotice(ModeHold);
        return;
    case PendingShutdown::Foreign:
        VLOG(LOG, "     Notice --- replaced by a shutdown of someone else's: left alone\n");
        EndNotice(ModeHold);
        return;
    case PendingShutdown::Own: break;
    }
    if (noticeMinutes >= static_cast<uint32_t>(settings.NoticeMinutes)) {
        EndOfNotice();
    } else if (InUse(*this)) {
        CancelOwnShutdown("in use");
        idleMinutes = 0;
        EndNotice(ModeExtend);
    }
}

void ServiceModule::EndOfNotice() {
    if (LastLookFindsUse()) {
        CancelOwnShutdown("in use");
        idleMinutes = 0;
        EndNotice(ModeExtend);
        return;
    }
    VLOG(LOG, "     Notice --- end: the system shuts down\n");
    os.power.EndCountDown();
    // A refused request withdraws the announcement; one that the stop ended leaves it to end by
    // itself, as it does nothing at its end.
    const uint32_t error = RequestShutdown(noticeFlags);
    if (error != 0 && error != kErrorRequestCancelled &&
        os.power.QueryPendingShutdown() == PendingShutdown::Own)
        CancelOwnShutdown("the request failed");
    EndNotice(ModeHold);
}

void ServiceModule::EndNotice(int32_t nextMode) {
    noticeRunning = false;
    noticeMinutes = 0;
    holdMinutes = 0;
    Mode = nextMode;
}

void ServiceModule::CancelOwnShutdown(const char* why) {
    VLOG(LOG, "     Notice --- cancelled: %s\n", why);
    const uint32_t error = os.power.CancelShutdown();
    if (error != 0) VLOG(ERR, "     Error --- CancelShutdown(); function error! [%d]\n", error);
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
