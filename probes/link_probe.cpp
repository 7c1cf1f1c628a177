// The host probe's link-layer asking (LinkProbe): a listed client on one of this machine's links
// is asked at the link layer (ARP, neighbour solicitation) beside its echo request, in the same
// pass and within its time-out. The answers count only when no host answered the echo: the
// lowest host that answered there then decides, as the lowest echo would have. What the
// system's neighbour table holds from before never counts; a host on a link that could not be
// asked may be there, so the step counts as in use.
#include <cstdio>
#include <cstring>

#include "service/service_module.h"

namespace {

constexpr uint32_t kLinkAnsweredNoteRow = 1042;
constexpr uint32_t kLinkUnaskedNoteRow = 1043;

// A host's two answers, IPv4 then IPv6, at 2 * host and 2 * host + 1.
bool HostHas(const LinkAnswer* answers, int host, LinkAnswer wanted) {
    return answers[2 * host] == wanted || answers[2 * host + 1] == wanted;
}

}  // namespace

void ServiceModule::SendLinkRequests(const HostAddresses* addresses, int count) {
    linkAsking = false;
    linkHeld = LinkHeld::No;
    if (settings.LinkProbe == 0 || count <= 0) return;
    IpAddress asked[2 * kHostSlots];
    for (int i = 0; i < count && i < kHostSlots; ++i) {
        asked[2 * i] = addresses[i].v4;
        asked[2 * i + 1] = addresses[i].v6;
    }
    const int slots = 2 * (count < kHostSlots ? count : kHostSlots);
    os.linkLayer.SendRequests(asked, slots, linkAnswers);
    linkAsking = true;
}

int ServiceModule::LinkPassOutcome(int echoOutcome, uint64_t sentAt, int count) {
    if (!linkAsking) return echoOutcome;
    linkAsking = false;
    // An echo that decided, a stop, or replies left unread: the asking ends unread.
    if (echoOutcome != kHostPassNoAnswer) {
        os.linkLayer.AwaitAnswers(0, linkAnswers);
        return echoOutcome;
    }
    const uint64_t deadline = sentAt + static_cast<uint32_t>(settings.SocketTimeout);
    const uint64_t now = os.clock.MonotonicMs();
    const uint32_t left = now < deadline ? static_cast<uint32_t>(deadline - now) : 0;
    if (os.linkLayer.AwaitAnswers(left, linkAnswers) == kLinkAskInterrupted)
        return kHostPassAbandoned;
    if (count > kHostSlots) count = kHostSlots;
    for (int host = 0; host < count; ++host) {
        if (!HostHas(linkAnswers, host, LinkAnswer::Answered)) continue;
        linkHeld = LinkHeld::Answered;
        return host;
    }
    for (int host = 0; host < count; ++host) {
        if (!HostHas(linkAnswers, host, LinkAnswer::CannotAsk)) continue;
        linkHeld = LinkHeld::Unasked;
        return kHostPassLinkUnasked;
    }
    return kHostPassNoAnswer;
}

bool ServiceModule::NoteLinkOutcome(const char* const* names, int outcome) {
    if (linkHeld == LinkHeld::No) return false;
    if (linkHeld == LinkHeld::Answered && outcome >= 0) {
        std::snprintf(linkHeldHost, sizeof linkHeldHost, "%s", names[outcome]);
        VLOG_STEP(LOG, "[%s] Power ON! (answered at the link layer, not the echo)\n",
                  names[outcome]);
        return NoteUse(UseCause::Client);
    }
    // The first host on a link that could not be asked is named.
    int host = 0;
    while (!HostHas(linkAnswers, host, LinkAnswer::CannotAsk)) ++host;
    std::snprintf(linkHeldHost, sizeof linkHeldHost, "%s", names[host]);
    VLOG_STEP(LOG,
              "[%s] not asked at the link layer (no packet socket, or no address to ask from): "
              "in use!\n",
              names[host]);
    return NoteUse(UseCause::Client);
}

void ServiceModule::AppendLinkProbeNote(char* text, size_t size) {
    if (linkHeld == LinkHeld::No) return;
    const uint32_t row =
        linkHeld == LinkHeld::Answered ? kLinkAnsweredNoteRow : kLinkUnaskedNoteRow;
    char format[kLivingStatusSize];
    if (os.strings.LoadString(os.instance, row, format, sizeof format) == 0) return;
    char note[kLivingStatusSize];
    std::snprintf(note, sizeof note, format, linkHeldHost);
    const size_t used = std::strlen(text);
    if (used + std::strlen(note) >= size) return;  // a note is added whole or not at all
    std::memcpy(text + used, note, std::strlen(note) + 1);
}
