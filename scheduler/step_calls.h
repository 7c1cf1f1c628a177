// The calls a scheduler step makes beyond the clock: the two activity probes and the shutdown
// action. The module holds them as it holds its platform, handed in at construction, so that a
// test can script their outcomes without the probes' own platform traffic; a run never changes
// them.
#pragma once

#include <cstdint>

class ServiceModule;

class StepCalls {
public:
    virtual bool CheckProcesses(ServiceModule& module) = 0;
    virtual bool CheckHosts(ServiceModule& module) = 0;
    virtual void ShutdownProc(ServiceModule& module, int32_t kind) = 0;

protected:
    ~StepCalls() = default;
};

// The module's own CheckProcesses, CheckHosts and ShutdownProc: what a run steps with.
class ModuleStepCalls : public StepCalls {
public:
    bool CheckProcesses(ServiceModule& module) override;
    bool CheckHosts(ServiceModule& module) override;
    void ShutdownProc(ServiceModule& module, int32_t kind) override;

    // The one instance that modules built without calls of their own share; it holds no state.
    static ModuleStepCalls& Shared();

protected:
    ~ModuleStepCalls() = default;
};
