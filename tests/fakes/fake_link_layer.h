// FakeLinkLayer: a scripted link layer on a FakeClock. An address is on a link when the script
// gives it one; it answers a scripted number of milliseconds after its request, or never, or
// cannot be asked. A wait moves the clock to the last answer it needs or lets its whole time
// pass; a stop may be scripted at a point of the clock.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/link_layer.h"
#include "tests/fakes/fake_clock.h"

class FakeLinkLayer : public LinkLayer {
public:
    explicit FakeLinkLayer(FakeClock& clock) : clock_(clock) {}

    struct Neighbour {
        uint32_t link = 1;
        int64_t answerAfterMs = -1;  // -1: silent
        bool cannotAsk = false;
    };

    // The script's key of an address: its family and bytes.
    static std::string Key(const IpAddress& a) {
        return std::to_string(a.family) + ":" +
               std::string(reinterpret_cast<const char*>(a.bytes), sizeof a.bytes);
    }

    uint32_t LinkOf(const IpAddress& address) override {
        const auto found = neighbours.find(Key(address));
        return found == neighbours.end() ? 0 : found->second.link;
    }
    void SendRequests(const IpAddress* addresses, int count, LinkAnswer* answers) override {
        ++sendCalls;
        sentAtMs = clock_.ms_;
        asked.clear();
        for (int i = 0; i < count; ++i) {
            answers[i] = LinkAnswer::NotOnLink;
            const auto found = neighbours.find(Key(addresses[i]));
            if (addresses[i].family == 0 || found == neighbours.end()) continue;
            answers[i] = found->second.cannotAsk ? LinkAnswer::CannotAsk : LinkAnswer::Silent;
            if (!found->second.cannotAsk) {
                asked.push_back({i, found->second.answerAfterMs});
                requests.push_back(addresses[i]);
            }
        }
    }
    int AwaitAnswers(uint32_t milliseconds, LinkAnswer* answers) override {
        waits.push_back(milliseconds);
        const uint64_t until = clock_.ms_ + milliseconds;
        uint64_t last = clock_.ms_;
        bool all = true;
        for (const Asked& a : asked) {
            const uint64_t at = sentAtMs + static_cast<uint64_t>(a.answerAfterMs);
            if (a.answerAfterMs < 0 || at > until) {
                all = false;
                continue;
            }
            last = std::max(last, at);
        }
        const uint64_t end = all ? last : until;
        if (interrupted || (interruptAtMs != 0 && interruptAtMs <= end)) {
            clock_.ms_ = std::max(clock_.ms_, interruptAtMs);
            interrupted = true;
            asked.clear();
            return kLinkAskInterrupted;
        }
        clock_.ms_ = std::max(clock_.ms_, end);
        for (const Asked& a : asked) {
            if (a.answerAfterMs >= 0 && sentAtMs + static_cast<uint64_t>(a.answerAfterMs) <= end)
                answers[a.index] = LinkAnswer::Answered;
        }
        asked.clear();
        return 0;
    }
    bool CanAsk(uint16_t family) override { return family == kAfInet ? canAsk4 : canAsk6; }
    void Interrupt() override { interrupted = true; }

    // Script.
    std::map<std::string, Neighbour> neighbours;
    uint64_t interruptAtMs = 0;  // a stop at this point of the clock (0: none)
    bool canAsk4 = true;
    bool canAsk6 = true;
    // Record.
    int sendCalls = 0;
    std::vector<IpAddress> requests;
    std::vector<uint32_t> waits;
    bool interrupted = false;

private:
    struct Asked {
        int index;
        int64_t answerAfterMs;
    };
    FakeClock& clock_;
    uint64_t sentAtMs = 0;
    std::vector<Asked> asked;
};
