// The service entry in the service manager. PLACEHOLDER.
#include "service/service_module.h"

bool ServiceModule::InstallService() { return false; }
bool ServiceModule::RemoveService() { return false; }
bool ServiceModule::IsServiceInstalled() { return false; }
