// One step of the scheduler's state machine, run for every accepted tick on the loop thread.
#include "platform/narrow_text.h"
#include "scheduler/step_calls.h"
#include "service/service_module.h"

namespace {

// A probe step falls on every multiple of the cycle. The reader never stores a cycle of 0; should
// one reach here anyway, every step is a probe step rather than a division by zero.
bool IsProbeStep(uint32_t count, uint32_t cycle) { return cycle == 0 || count % cycle == 0; }

void StandbyStep(ServiceModule& m) {
    if (m.lapMinutes < static_cast<uint32_t>(m.settings.ShudownRange)) return;  // start-up guard
    const int32_t trigger = m.settings.ShutdownTrigger;
    if (m.IsShutdownWindow()) {
        bool active = m.steps.CheckProcesses(m);
        if (!active && (trigger == TriggerClientExtend || trigger == TriggerClientDepend)) {
            active = m.steps.CheckHosts(m);
            if (m.hostPassAbandoned) return;  // a stop ended the pass: no decision
        }
        m.Mode = active ? ModeExtend : ModeShutdown;
        if (active) m.CountPostponement();
        return;
    }
    // Outside the window only the client-dependent trigger looks, and only for clients.
    if (trigger == TriggerClientDepend && IsProbeStep(m.lapMinutes, m.settings.CheckCycle) &&
        m.steps.CheckHosts(m))
        m.Mode = ModeExtend;
}

void ExtendStep(ServiceModule& m) {
    ++m.extendMinutes;
    ++m.idleMinutes;
    const int32_t trigger = m.settings.ShutdownTrigger;
    if (trigger != TriggerClientDepend && m.IsWorkingHours()) {
        m.Mode = ModeStandby;  // the working day has begun: the extension is abandoned
        m.idleMinutes = 0;
        m.extendMinutes = 0;
        return;
    }
    if (!IsProbeStep(m.extendMinutes, m.settings.CheckCycle)) return;
    // Only a probe step past the wait may end in a shutdown.
    const bool pastWait = m.idleMinutes > m.settings.WaitTime;
    if (m.steps.CheckProcesses(m)) {
        m.idleMinutes = 0;
        m.CountPostponement();
    } else if (trigger != TriggerTime && m.steps.CheckHosts(m)) {
        m.idleMinutes = 0;
        m.CountPostponement();
    } else if (trigger != TriggerTime && m.hostPassAbandoned) {
        return;  // a stop ended the pass: no decision
    } else if (pastWait) {
        m.Mode = ModeShutdown;
    }
}

// The hold after a notice of ours that ended without the machine going down lasts, beyond the
// range, until the working hours begin.
void HoldStep(ServiceModule& m) {
    ++m.holdMinutes;
    if (m.holdMinutes <= static_cast<uint32_t>(m.settings.ShudownRange)) return;
    if (m.nightHold && !m.IsWorkingHours()) return;
    m.nightHold = false;
    m.Mode = ModeStandby;
    m.holdMinutes = 0;
    m.idleMinutes = 0;
    m.extendMinutes = 0;
}

}  // namespace

void ServiceModule::SchedulerTick() {
    const uint64_t stepStartMs = os.clock.MonotonicMs();
    ++lapMinutes;
    NoteStepTime();
    SampleLoad();
    switch (Mode) {
    case ModeStandby: StandbyStep(*this); break;
    case ModeExtend: ExtendStep(*this); break;
    case ModeShutdown:
        lastLookFoundUse = false;
        steps.ShutdownProc(*this, settings.ShutdownKind);
        // Use seen at the last look returns to the extension, as use seen during a notice does.
        Mode = noticeRunning ? ModeNotice : (lastLookFoundUse ? ModeExtend : ModeHold);
        break;
    case ModeHold:
        if (noticeOutlived) {
            VLOG(LOG,
                 "     Notice --- the system did not shut down at its end: no new notice "
                 "before the working hours\n");
            noticeOutlived = false;
        }
        HoldStep(*this);
        break;
    case ModeNotice: NoticeStep(); break;
    default: VLOG(ERR, "     Error --- Illegal value! Mode=[%d]\n", Mode); break;
    }

    // The shutdown step follows at once instead of a minute later. Should the post fail, it
    // runs at the next regular tick.
    if (Mode == ModeShutdown)
        os.messages.PostThreadMessage(loopThreadId.load(), kWmTimer, tickTimerId.load(), 0);

    if (Mode != prevMode) {
        VLOG_STEP(LOG, "Mode=[%d" VESPERA_ARROW "%d]\n", prevMode, Mode);
        prevMode = Mode;
    } else {
        VLOG_STEP(DBG, "Mode=[%d]\n", Mode);
    }
    WriteMetrics(stepStartMs);
}
