// LinuxLinkLayer: the host probe's link-layer asking on Linux. An IPv4 neighbour is sent an ARP
// request on a packet socket (AF_PACKET, SOCK_DGRAM, ETH_P_ARP: the kernel adds the Ethernet
// header) and its ARP reply is read there; an IPv6 neighbour is sent a neighbour solicitation on
// a raw ICMPv6 socket that queues neighbour advertisements only. Both need CAP_NET_RAW.
//
// Why our own packets and not the kernel's neighbour probing over rtnetlink: only a reply read
// on a socket opened for this asking is sure to be fresh. The kernel's entry changes state on
// its own timers (a STALE entry is used for seconds before it is probed), counts other traffic
// as confirmation, never probes a PERMANENT entry, and setting an entry to PROBE needs
// CAP_NET_ADMIN besides. The ICMPv6 socket is opened for each asking and closed at its end; the
// packet socket is kept for the run (closing one costs a network grace period, tens of
// milliseconds), queues incoming ARP replies alone, and is read off before each asking sends.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/link_layer.h"

class LinuxLinkLayer : public LinkLayer {
public:
    LinuxLinkLayer();
    ~LinuxLinkLayer() override;
    LinuxLinkLayer(const LinuxLinkLayer&) = delete;
    LinuxLinkLayer& operator=(const LinuxLinkLayer&) = delete;

    uint32_t LinkOf(const IpAddress& address) override;
    void SendRequests(const IpAddress* addresses, int count, LinkAnswer* answers) override;
    int AwaitAnswers(uint32_t milliseconds, LinkAnswer* answers) override;
    bool CanAsk(uint16_t family) override;
    void Interrupt() override;

    // The most addresses one asking holds (each host's IPv4 and IPv6 address).
    static constexpr int kMaxAsked = 128;

private:
    struct Asked {
        IpAddress address;
        uint32_t link = 0;
    };
    void EndAsking();
    void ReadArpReplies(LinkAnswer* answers);
    void ReadAdvertisements(LinkAnswer* answers);
    bool AllAnswered(const LinkAnswer* answers) const;

    int interruptFd_ = -1;  // an eventfd, readable once Interrupt was called
    std::atomic<bool> interrupted_{false};
    int arpFd_ = -1;  // kept open from the first asking on
    int ndpFd_ = -1;
    Asked asked_[kMaxAsked];
    int count_ = 0;
};
