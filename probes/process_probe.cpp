// The process probe. PLACEHOLDER.
#include "service/service_module.h"

bool ServiceModule::CheckProcesses() { return false; }
