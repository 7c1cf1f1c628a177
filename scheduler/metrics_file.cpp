// The metrics file: after every step the figures are gathered and compared with those last
// written; only when one differs is the text composed and the file replaced, whole, through a
// new file in its directory, so that an exporter never reads a part of it. A write that fails is
// said once in the log (until one succeeds) and tried again at the next step.
#include "service/service_module.h"

namespace {

// A window of a day of the month comes within a year (as the living status counts).
constexpr int kNextWindowDays = 400;

uint32_t MillisecondsSince(uint64_t start, uint64_t now) {
    const uint64_t ms = now > start ? now - start : 0;
    return ms > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ms);
}

}  // namespace

void ServiceModule::GatherMetrics(MetricsFigures& figures) {
    const int64_t nextWindowAt = metricsWritten.nextWindowAt;
    figures = metricsCounted;
    figures.mode = Mode;
    figures.idleMinutes = idleMinutes;
    figures.waitTime = settings.WaitTime;
    figures.settingsProblems = settingsProblemCount;
    figures.settingsHold = settingsHold[0] != '\0';
    // Outside standby the window that the night's steps belong to stays the one shown.
    figures.nextWindowAt = nextWindowAt;
    if (Mode != ModeStandby) return;
    LocalTime at;
    int64_t minutes = 0;
    figures.nextWindowAt = 0;
    // The step's minute, as the window counts it: the figure stays the same from step to step.
    if (NextActingStep(settings, windowSteps, os.clock, lapMinutes, kNextWindowDays, at, &minutes))
        figures.nextWindowAt = os.clock.InstantNow() / 60 * 60 + minutes * 60;
}

void ServiceModule::WriteMetrics(uint64_t stepStartMs) {
    if (settings.MetricsFile[0] == '\0' || settings.MetricsFileRefused) return;
    metricsCounted.lastStepMs = MillisecondsSince(stepStartMs, os.clock.MonotonicMs());
    MetricsFigures figures;
    GatherMetrics(figures);
    if (metricsWrittenOnce && figures == metricsWritten) return;
    char text[kMetricsTextSize];
    const size_t length = ComposeMetricsText(figures, kVersionText, text, sizeof text);
    if (length == 0) return;  // cannot happen with the table's families; never a part
    const uint32_t error = os.files.ReplaceWhole(settings.MetricsFile, text, length);
    if (error != 0) {
        if (error != metricsWriteError) {
            VLOG_ALWAYS(WRN,
                        "     Metrics --- %s cannot be written (error %u): it keeps its last "
                        "figures\n",
                        settings.MetricsFile, error);
            WriteEventWarning("Metrics: %s cannot be written (error %u)", settings.MetricsFile,
                              error);
        }
        metricsWriteError = error;
        return;
    }
    if (metricsWriteError != 0)
        VLOG(LOG, "     Metrics --- %s is written again\n", settings.MetricsFile);
    metricsWriteError = 0;
    metricsWritten = figures;
    metricsWrittenOnce = true;
}
