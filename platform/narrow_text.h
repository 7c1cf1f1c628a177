// The few non-ASCII characters the core composes itself, in the platform's narrow charset:
// VESPERA_ARROW (→), VESPERA_TILDE (～) and VESPERA_IDEOGRAPHIC_COMMA (、). Their bytes
// (Shift-JIS on Windows, UTF-8 on Linux) are facts of the backend the build targets. Used by
// string concatenation in formats.
#pragma once

#include "platform/facts.h"
