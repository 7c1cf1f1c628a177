// Compiled with the Linux backend's include view: the core is outside it, so this must not compile.
#include "service/service_module.h"
