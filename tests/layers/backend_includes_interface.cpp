// Compiled with the Linux backend's include view: the interfaces and the backend's own headers are
// inside it, so this compiles.
#include "platform/clock.h"
#include "platform/linux/icmp.h"
