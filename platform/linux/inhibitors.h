// The shutdown locks of systemd-logind, read from the answer of its ListInhibitors call as
// busctl prints it: the signature a(ssssuu), the number of entries, then per entry what, who,
// why, mode, uid and pid, each string in double quotes with C escapes.
#pragma once

#include <string>

#include "platform/power.h"

// Held with the first entry whose what lists "shutdown" and whose mode is "block", None when
// there is none, Unknown when the text is not such an answer.
LockQuery FirstShutdownBlock(const std::string& answer, ShutdownLock& lock);

// Asks logind through busctl (found on PATH, run without a shell, five seconds at most, killed
// after kQueryLimitMs); Unknown when busctl cannot run, does not end in time, is ended by a stop
// or logind does not answer.
LockQuery QueryLogindShutdownLock(ShutdownLock& lock);
