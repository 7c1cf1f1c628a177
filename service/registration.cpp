// Registration and unregistration of the server. PLACEHOLDER.
#include "service/service_module.h"

int32_t ServiceModule::RegisterModule(bool, bool) { return 0; }
int32_t ServiceModule::UnregisterModule() { return 0; }
