// The calls a scheduler step makes beyond the clock: the two activity probes and the shutdown
// action. The step reaches them through this table so that a test can script their outcomes
// without the probes' own platform traffic; a run never changes it.
#pragma once

#include <cstdint>

class ServiceModule;

struct StepCalls {
    bool (*checkProcesses)(ServiceModule& module);
    bool (*checkHosts)(ServiceModule& module);
    void (*shutdownProc)(ServiceModule& module, int32_t kind);
};

// The module's own CheckProcesses, CheckHosts and ShutdownProc.
extern const StepCalls kModuleStepCalls;
// What SchedulerTick calls; kModuleStepCalls unless a test has put its own in.
extern StepCalls stepCalls;
