// Step calls with fixed answers, for tests that drive the scheduler over many steps: the probes
// answer as set, and a shutdown step only counts itself.
#pragma once

#include "scheduler/step_calls.h"

struct FixedStepCalls final : StepCalls {
    FixedStepCalls(bool processesAnswer, bool hostsAnswer)
        : processes(processesAnswer), hosts(hostsAnswer) {}
    bool CheckProcesses(ServiceModule&) override { return processes; }
    bool CheckHosts(ServiceModule&) override { return hosts; }
    void ShutdownProc(ServiceModule&, int32_t) override { ++shutdowns; }

    bool processes;
    bool hosts;
    int shutdowns = 0;
};
