// The shutdown locks of systemd-logind: its ListInhibitors answer, a(ssssuu) (what, who, why,
// mode, uid, pid), asked on the run's bus connection.
#pragma once

#include "platform/power.h"

// Held with the first entry whose what lists "shutdown" and whose mode is "block", None when
// there is none, Unknown when logind cannot be asked, does not answer within kQueryLimitMs,
// is interrupted by a stop, or answers with anything but such a list.
LockQuery QueryLogindShutdownLock(ShutdownLock& lock);
