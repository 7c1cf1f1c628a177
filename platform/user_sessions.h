// UserSessions: the users' sessions of this machine (console, desktop, SSH, Remote Desktop) and
// how long each has had no input. Windows: WTSEnumerateSessionsA and, for each session,
// WTSQuerySessionInformationA(WTSSessionInfo), its LastInputTime against its CurrentTime.
// Linux: systemd-logind's ListSessions and, for each session of class "user", its Type,
// IdleHint and IdleSinceHint properties.
#pragma once

#include "platform/types.h"

// One user session as the system tells it.
struct UserSession {
    char id[32] = {};     // the system's name of the session ("3", "c1"; the session number)
    char user[64] = {};   // the user it belongs to
    char where[64] = {};  // where the user sits: a terminal, a display, a station name
    // Whether the system said how long the session has had no input, and for how long.
    bool idleKnown = false;
    uint32_t idleSeconds = 0;
};

// Receives the sessions one at a time; returning false ends the listing early.
class SessionVisitor {
public:
    virtual bool Visit(const UserSession& session) = 0;

protected:
    ~SessionVisitor() = default;
};

class UserSessions {
public:
    virtual ~UserSessions() = default;
    // Hands every user session to `visitor`, each with its time without input where the
    // system knows it. 0 when the whole list was read (also when it is empty); else the error
    // code of the question that failed (kErrorRequestTimedOut when it went unanswered in time,
    // kErrorRequestCancelled after Interrupt, 2 when the system keeps no such list at all).
    virtual uint32_t VisitSessions(SessionVisitor& visitor) = 0;
    // Whether the sessions can be asked for at all: the settings check warns when not.
    virtual bool CanAsk() = 0;
    // From any thread, at a stop: a question in progress ends at once and counts as failed.
    virtual void Interrupt() = 0;
};
