// LinuxUserSessions: logind's sessions, asked on the run's bus connection: ListSessions, then
// for each session the properties of org.freedesktop.login1.Session in one GetAll. Only class
// "user" sessions are handed on (not greeters, lock screens or the users' managers). Where a
// session had its last input:
// - IdleHint true: since IdleSinceHintMonotonic (or IdleSinceHint, on the real-time clock);
// - IdleHint false on a desktop (Type x11, wayland, mir): the desktop says it is in use now;
// - IdleHint false on a terminal (tty and the rest): logind's IdleSinceHint is the terminal's
//   last access, the user's last input;
// - anything else (no time given): not known.
#pragma once

#include "platform/user_sessions.h"

class LinuxUserSessions : public UserSessions {
public:
    uint32_t VisitSessions(SessionVisitor& visitor) override;
    bool CanAsk() override;
    void Interrupt() override;
};
