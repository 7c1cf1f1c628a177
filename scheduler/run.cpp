// The run routine, its message loop and the tick timer. PLACEHOLDER.
#include "service/service_module.h"

void ServiceModule::RunScheduler() {}
void ServiceModule::StartTick() {}
void ServiceModule::StopTick() {}
