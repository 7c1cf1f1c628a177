// Status reports to the service manager. PLACEHOLDER.
#include "service/service_module.h"

bool ServiceModule::ReportStatus(uint32_t) { return false; }
