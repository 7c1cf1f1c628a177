// Reading the settings file. PLACEHOLDER.
#include "service/service_module.h"

void ServiceModule::ReadSettings() {}
