// The step's calls of a run: the module's own members.
#include "scheduler/step_calls.h"

#include "service/service_module.h"

namespace {

class SharedStepCalls final : public ModuleStepCalls {};

}  // namespace

bool ModuleStepCalls::CheckProcesses(ServiceModule& module) { return module.CheckProcesses(); }
bool ModuleStepCalls::CheckHosts(ServiceModule& module) { return module.CheckHosts(); }
void ModuleStepCalls::ShutdownProc(ServiceModule& module, int32_t kind) {
    module.ShutdownProc(kind);
}

ModuleStepCalls& ModuleStepCalls::Shared() {
    static SharedStepCalls calls;
    return calls;
}
