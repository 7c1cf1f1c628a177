// Compiled with the Linux backend's include view: the interfaces, the backend's own headers (its
// facts header under the fixed name too) and what the backends share are inside it, so this
// compiles.
#include "platform/clock.h"
#include "platform/facts.h"
#include "platform/linux/icmp.h"
#include "platform/shared/profile_format.h"
