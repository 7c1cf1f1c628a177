// The metrics file's text: the scheduler's figures in the Prometheus text exposition format
// (version 0.0.4), which the textfile collectors of node_exporter and windows_exporter read. The
// figures are a plain record, compared as a whole, so that the file is composed and written only
// after a step that changed one of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "probes/use_cause.h"

struct MetricsFigures {
    int32_t mode = 0;               // the scheduler's Mode (ModeStandby, ...)
    int64_t nextWindowAt = 0;       // Unix time of the next step that acts; 0: none comes
    uint32_t idleMinutes = 0;       // the extension's minutes without use
    uint32_t waitTime = 0;          // WaitTime, the minutes without use before a shutdown
    int64_t lastRequestAt = 0;      // Unix time of the last shutdown request; 0: none yet
    uint32_t lastRequestFlags = 0;  // its request flags (kEwx...)
    uint64_t postponements[kUseCauseCount] = {};  // looks that found use, by what found it
    uint64_t requests = 0;                        // shutdown requests made
    uint64_t requestsFailed = 0;                  // of them, refused or failed
    int32_t settingsProblems = 0;  // the problems the settings check named at start-up
    bool settingsHold = false;     // the settings hold the machine on
    uint32_t lastStepMs = 0;       // how long the last step took

    bool operator==(const MetricsFigures&) const = default;
};

// Room for the whole text: every family's HELP and TYPE lines and its series.
constexpr size_t kMetricsTextSize = 8192;

// The text of `figures`, with `version` in the build's info series, into `out`; its length, or 0
// when it does not fit in `size` (nothing half is ever handed on).
size_t ComposeMetricsText(const MetricsFigures& figures, const char* version, char* out,
                          size_t size);

// The label of a cause in the postponements' series ("program", ...); nullptr for None.
const char* UseCauseLabel(UseCause cause);

// The name of every metric family that the text holds, in its order, one call each.
void ForEachMetricName(void (*visit)(const char* name, void* context), void* context);
