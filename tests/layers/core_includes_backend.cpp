// Compiled with the core's include view: a backend header is outside it, so this must not compile.
#include "platform/linux/icmp.h"
