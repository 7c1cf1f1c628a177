// The schedule description. PLACEHOLDER.
#include "service/service_module.h"

void ServiceModule::WriteDescription() {}
