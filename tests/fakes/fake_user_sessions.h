// FakeUserSessions: a scripted list of sessions, or the error of a list that cannot be read;
// counts the questions asked.
#pragma once

#include <vector>

#include "platform/user_sessions.h"

class FakeUserSessions : public UserSessions {
public:
    uint32_t VisitSessions(SessionVisitor& visitor) override {
        ++queries;
        if (error != 0) return error;
        for (const UserSession& session : list) {
            ++visited;
            if (!visitor.Visit(session)) break;
        }
        return 0;
    }
    bool CanAsk() override { return canAsk; }
    // The scripted list answers at once: nothing is in progress for a stop to end.
    void Interrupt() override {}

    std::vector<UserSession> list;
    uint32_t error = 0;
    bool canAsk = true;
    int queries = 0;
    int visited = 0;
};
