// The host probe. PLACEHOLDER.
#include "service/service_module.h"

uint16_t ServiceModule::echoSequence = 0;
bool ServiceModule::OpenPingSocket() { return false; }
int ServiceModule::ClosePingSocket() { return 0; }
bool ServiceModule::CheckHosts() { return false; }
bool ServiceModule::PingHost(const char*) { return false; }
