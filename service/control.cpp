// Service main routine and control handler. PLACEHOLDER.
#include "service/service_module.h"

void ServiceModule::ServiceMainEntry(uint32_t, char**) {}
void ServiceModule::ControlHandler(uint32_t) {}
