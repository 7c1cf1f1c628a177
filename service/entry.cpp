// Process entry and command line. PLACEHOLDER.
#include "service/service_module.h"

int ServiceModule::ProcessEntry() { return 0; }
void ServiceModule::ServiceModuleInit(const ObjectMapEntry*, Handle, uint32_t, const Guid&) {}
const char* ServiceModule::FindNextSwitch(const char*, const char*) { return nullptr; }
void ServiceModule::StartDispatch() {}
