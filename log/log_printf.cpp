// OpenLog, LogPrintf, CloseLog. PLACEHOLDER.
#include "service/service_module.h"

void ServiceModule::OpenLog(int32_t) {}
void ServiceModule::LogPrintf(int32_t, const char*, ...) {}
void ServiceModule::CloseLog() {}
