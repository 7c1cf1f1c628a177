// Event-log messages (standard output in a direct run). PLACEHOLDER.
#include "service/service_module.h"

void ServiceModule::WriteEventLog(const char*, ...) {}
