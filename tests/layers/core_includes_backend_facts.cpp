// Compiled with the core's include view: the target backend's facts header is in it only as
// platform/facts.h, so naming it by its own path must not compile.
#include "platform/linux/facts.h"
