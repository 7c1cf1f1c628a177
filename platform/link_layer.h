// LinkLayer: asks neighbours on this machine's own links whether they are there, below IP: an ARP
// request for an IPv4 address, a neighbour solicitation for an IPv6 one. A client whose firewall
// drops echo requests still answers these, since its own network stack needs them.
// Only an answer to a request of this asking counts: what the system's neighbour table holds
// from before is never read as an answer (Windows: ResolveIpNetEntry2 flushes the entry and
// resolves it afresh; SendARP where that call is missing).
#pragma once

#include "platform/types.h"

// What SendRequests and AwaitAnswers find for one address.
enum class LinkAnswer : uint8_t {
    NotOnLink,  // on no link of this machine: nothing was asked
    Answered,   // a fresh answer came within the time given
    Silent,     // asked, and no answer within the time given
    CannotAsk,  // on a link, but the request could not go out (privilege, socket, call missing)
};

// What AwaitAnswers returns besides 0.
constexpr int kLinkAskInterrupted = -2;

class LinkLayer {
public:
    virtual ~LinkLayer() = default;
    // The interface by which `address` is reached directly: the address lies within the prefix
    // of an address of that interface (for IPv6 link-local, the interface its scope names); 0
    // when it is on no link of this machine, the loopback's included.
    virtual uint32_t LinkOf(const IpAddress& address) = 0;
    // Sends each of `count` addresses that lies on a link (LinkOf) its request at once, and
    // begins an asking whose answers AwaitAnswers reads: answers[i] becomes Silent for an
    // address asked, NotOnLink or CannotAsk for one that was not. An asking still open is ended
    // first. Answers that come between the two calls are kept for AwaitAnswers.
    virtual void SendRequests(const IpAddress* addresses, int count, LinkAnswer* answers) = 0;
    // Waits until every address asked has answered, `milliseconds` have passed (0: looks once
    // at what has come, without waiting) or Interrupt is called, turning answers[i] from Silent
    // to Answered for each fresh answer; then ends the asking, so that later answers are not
    // read. `answers` is the array SendRequests filled. Returns 0, or kLinkAskInterrupted.
    virtual int AwaitAnswers(uint32_t milliseconds, LinkAnswer* answers) = 0;
    // Whether this process can ask neighbours of the family (kAfInet, kAfInet6) at all: it may
    // open the socket (Linux: root or CAP_NET_RAW) or the system has the call (Windows).
    virtual bool CanAsk(uint16_t family) = 0;
    // From any thread: ends the asking in progress, and every later one, at once. A stop is
    // final, so nothing clears it.
    virtual void Interrupt() = 0;
};
