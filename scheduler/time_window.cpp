// Time ranges, the shutdown window and working hours. PLACEHOLDER.
#include "service/service_module.h"

bool InTimeRange(int32_t, int32_t, int32_t) { return false; }
bool ServiceModule::IsWorkingHours() { return false; }
bool ServiceModule::IsShutdownWindow() { return false; }
