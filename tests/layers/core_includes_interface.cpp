// Compiled with the core's include view: the core may include the facility interfaces and its own
// headers, so this compiles.
#include "platform/icmp.h"
#include "service/service_module.h"
