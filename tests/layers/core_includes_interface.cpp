// Compiled with the core's include view: the core may include the facility interfaces, its own
// headers and the facts header of the backend the build targets, under its fixed name, so this
// compiles.
#include "platform/facts.h"
#include "platform/icmp.h"
#include "service/service_module.h"
