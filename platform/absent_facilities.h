// The facilities that stand in where a platform has none of its own: the Platform record's
// defaults for the facilities added since the first release, for the programs and tests put
// together without them. Each can ask nobody, and says so as its interface tells.
#pragma once

#include "platform/link_layer.h"
#include "platform/tcp_sessions.h"
#include "platform/user_sessions.h"

// A link layer that can ask nobody: every address is on no link.
class NoLinkLayer final : public LinkLayer {
public:
    uint32_t LinkOf(const IpAddress&) override { return 0; }
    void SendRequests(const IpAddress*, int count, LinkAnswer* answers) override {
        for (int i = 0; i < count; ++i) answers[i] = LinkAnswer::NotOnLink;
    }
    int AwaitAnswers(uint32_t, LinkAnswer*) override { return 0; }
    bool CanAsk(uint16_t) override { return false; }
    void Interrupt() override {}
};

// No table of connections: every listing fails with ERROR_NOT_SUPPORTED, so that a listed port
// counts as use rather than as a port nobody uses.
class NoTcpSessions final : public TcpSessions {
public:
    bool VisitEstablished(const uint16_t*, int, TcpSessionVisitor&) override { return false; }
    uint32_t LastError() override { return kNotSupported; }
    static constexpr uint32_t kNotSupported = 50;  // ERROR_NOT_SUPPORTED
};

// No sessions kept: every question fails with 2, so a setting that asks for them counts every
// step as use. Nothing is ever in progress for a stop to end.
class NoUserSessions final : public UserSessions {
public:
    uint32_t VisitSessions(SessionVisitor&) override { return kErrorFileNotFound; }
    bool CanAsk() override { return false; }
    void Interrupt() override {}
};

// One of each, for every platform that hands in none.
inline LinkLayer& AbsentLinkLayer() {
    static NoLinkLayer none;
    return none;
}

inline TcpSessions& AbsentTcpSessions() {
    static NoTcpSessions none;
    return none;
}

inline UserSessions& AbsentUserSessions() {
    static NoUserSessions none;
    return none;
}
