// CheckListenPorts: is another host connected to one of the ListenPort slots' ports? One
// listing of the established TCP connections, IPv4 and IPv6, asked for the listed ports only; the
// first connection whose peer is not this machine itself counts as use, like a listed program.
// A connection from this machine (loopback, or one of its own addresses) is its own traffic and
// does not count.
//
// A listing that fails does not answer "nobody is connected": the step counts as use, the first
// such step of a run says why in a WRN line, and the living status and the check command name it.
#include <cstdio>
#include <cstring>

#include "probes/peer_text.h"
#include "service/service_module.h"

namespace {

// The string table's rows of the living status's notes.
constexpr uint32_t kPortConnectedRow = 1000;
constexpr uint32_t kPortBlindRow = 1001;
constexpr int kNoteFormatSize = 160;

// The first connection from another host.
class FirstFromElsewhere final : public TcpSessionVisitor {
public:
    bool Visit(const TcpSession& session) override {
        if (session.fromThisMachine) return true;
        found = true;
        port = session.localPort;
        FormatPeer(session.peer, session.peerPort, peer, sizeof peer);
        return false;
    }

    bool found = false;
    uint16_t port = 0;
    char peer[kPeerTextSize] = {};
};

}  // namespace

bool ServiceModule::CheckListenPorts() {
    portConnected = false;
    portBlind = false;
    const Settings& s = settings;
    if (s.ListenPortCount == 0) return false;

    FirstFromElsewhere first;
    if (!os.tcpSessions.VisitEstablished(s.ListenPorts, s.ListenPortCount, first)) {
        portBlind = true;
        portBlindError = os.tcpSessions.LastError();
        VLOG_STEP(LOG, "[ListenPort] Connections not readable [%u], counted as in use!\n",
                  portBlindError);
        if (!portBlindWarned) {
            portBlindWarned = true;
            VLOG_ALWAYS(WRN,
                        "     Warning --- the TCP connections cannot be listed [%u]; every such "
                        "step counts as use\n",
                        portBlindError);
        }
        return true;
    }
    if (!first.found) {
        VLOG_STEP(LOG, "No connection to the listed ports!\n");
        return false;
    }
    portConnected = true;
    portConnectedPort = first.port;
    std::snprintf(portConnectedPeer, sizeof portConnectedPeer, "%s", first.peer);
    VLOG_STEP(LOG, "[%u] Connected from %s!\n", first.port, first.peer);
    return true;
}

bool ServiceModule::ComposePortNote(char* text, size_t size) {
    if (size == 0) return false;
    text[0] = '\0';
    char format[kNoteFormatSize];
    if (portBlind) {
        os.strings.LoadString(os.instance, kPortBlindRow, format, sizeof format);
        std::snprintf(text, size, format, portBlindError);
        return true;
    }
    // Only while a connection is what holds the machine up: a step that found a program first
    // did not look at the ports.
    if (!portConnected || lastUseCause != UseCause::Port) return false;
    os.strings.LoadString(os.instance, kPortConnectedRow, format, sizeof format);
    std::snprintf(text, size, format, static_cast<unsigned>(portConnectedPort), portConnectedPeer);
    return true;
}

void ServiceModule::AppendPortNote(char* text, size_t size) {
    char note[kLivingStatusSize];
    if (!ComposePortNote(note, sizeof note)) return;
    const size_t used = std::strlen(text);
    if (used + 1 < size) std::snprintf(text + used, size - used, "%s%s", used ? "／" : "", note);
}
