// Status reports to the service manager: only the current state changes between reports.
#include "service/service_module.h"

bool ServiceModule::ReportStatus(uint32_t state) {
    status.currentState = state;
    return os.dispatcher.SetStatus(statusHandle, status);
}
