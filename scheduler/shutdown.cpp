// The shutdown action. PLACEHOLDER.
#include "service/service_module.h"

void ServiceModule::ShutdownProc(int32_t) {}
