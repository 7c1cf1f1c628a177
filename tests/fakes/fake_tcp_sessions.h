// FakeTcpSessions: a scripted table of established connections; a listing hands over those
// whose local port is asked for, in the table's order, or fails with `error`. Records the ports
// each listing asked for.
#pragma once

#include <vector>

#include "platform/tcp_sessions.h"

class FakeTcpSessions : public TcpSessions {
public:
    bool VisitEstablished(const uint16_t* ports, int count, TcpSessionVisitor& visitor) override {
        asked.emplace_back(ports, ports + count);
        if (error != 0) {
            lastError_ = error;
            return false;
        }
        for (const TcpSession& session : sessions) {
            bool listed = false;
            for (int i = 0; i < count; ++i) listed = listed || ports[i] == session.localPort;
            if (listed && !visitor.Visit(session)) break;
        }
        return true;
    }
    uint32_t LastError() override { return lastError_; }

    std::vector<TcpSession> sessions;
    uint32_t error = 0;  // nonzero: every listing fails with it
    std::vector<std::vector<uint16_t>> asked;

private:
    uint32_t lastError_ = 0;
};
