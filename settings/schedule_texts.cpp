// Loading the schedule texts. PLACEHOLDER.
#include "service/service_module.h"

void ServiceModule::LoadScheduleTexts(Handle) {}
