// The service manager's notify protocol: one datagram of newline-separated assignments
// ("READY=1", "STOPPING=1", "STATUS=...") to the socket named by $NOTIFY_SOCKET.
#pragma once

// True when the process was started with a notify socket to speak to.
bool NotifySocketPresent();

// Sends `state` as one datagram; false when there is no socket or the send fails.
bool SdNotify(const char* state);
