// The step's calls, by default the module's own members.
#include "scheduler/step_calls.h"

#include "service/service_module.h"

namespace {

bool ModuleCheckProcesses(ServiceModule& module) { return module.CheckProcesses(); }
bool ModuleCheckHosts(ServiceModule& module) { return module.CheckHosts(); }
void ModuleShutdownProc(ServiceModule& module, int32_t kind) { module.ShutdownProc(kind); }

}  // namespace

const StepCalls kModuleStepCalls = {ModuleCheckProcesses, ModuleCheckHosts, ModuleShutdownProc};
StepCalls stepCalls = kModuleStepCalls;
