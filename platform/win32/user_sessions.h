// Win32UserSessions: the terminal-services sessions of this machine through wtsapi32.dll,
// loaded from the system directory at the first question: WTSEnumerateSessionsA, and for each
// session WTSQuerySessionInformationA(WTSSessionInfo). Sessions without a user (the services'
// session 0, the listeners) are passed over; a session's time without input is its CurrentTime
// less its LastInputTime, and not known when the system gives no LastInputTime (0).
#pragma once

#include "platform/user_sessions.h"

class Win32UserSessions : public UserSessions {
public:
    uint32_t VisitSessions(SessionVisitor& visitor) override;
    bool CanAsk() override;
    // The questions go to this machine's own session manager and return at once: nothing is in
    // progress for a stop to end.
    void Interrupt() override {}
};
