// Compiled with the core's include view: what the backends share is theirs alone, so this must
// not compile.
#include "platform/shared/profile_format.h"
