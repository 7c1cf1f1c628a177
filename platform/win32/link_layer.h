// Win32LinkLayer: the host probe's link-layer asking on Windows, through iphlpapi loaded at run
// time: ResolveIpNetEntry2 for either family (it flushes the neighbour entry and resolves it
// afresh, so its answer is fresh), SendARP for IPv4 where that call is missing, after the
// address's row is deleted from the ARP table (SendARP answers from the table); where the row
// cannot be deleted, or a call fails otherwise than for want of an answer, the address could not
// be asked.
// Each address is asked on a thread of its own; the wait is on an event that Interrupt also
// sets. A thread still asking when its asking ends finishes on its own.
#pragma once

#include <atomic>

#include "platform/link_layer.h"

class Win32LinkLayer : public LinkLayer {
public:
    Win32LinkLayer();
    ~Win32LinkLayer() override;
    Win32LinkLayer(const Win32LinkLayer&) = delete;
    Win32LinkLayer& operator=(const Win32LinkLayer&) = delete;

    uint32_t LinkOf(const IpAddress& address) override;
    void SendRequests(const IpAddress* addresses, int count, LinkAnswer* answers) override;
    int AwaitAnswers(uint32_t milliseconds, LinkAnswer* answers) override;
    bool CanAsk(uint16_t family) override;
    void Interrupt() override;

    struct Asking;  // what one asking shares with its threads

private:
    void* interruptEvent_;  // a manual-reset event, set by Interrupt
    std::atomic<bool> interrupted_{false};
    Asking* asking_ = nullptr;  // the asking in progress, shared with its threads
};
