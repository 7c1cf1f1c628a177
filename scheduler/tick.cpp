// One step of the scheduler state machine. PLACEHOLDER.
#include "service/service_module.h"

void ServiceModule::SchedulerTick() {}
