// LinuxUserSessions: logind's ListSessions reply a(susso) (id, uid, user, seat, path), and one
// GetAll of each session's properties, read into a UserSession.
#include "platform/linux/user_sessions.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/linux/logind_bus.h"
#include "platform/power.h"

namespace {

// What a session's properties say about it.
struct SessionProperties {
    char sessionClass[16] = {};
    char type[16] = {};
    char tty[32] = {};
    char display[32] = {};
    bool idleHint = false;
    uint64_t idleSince = 0;           // CLOCK_REALTIME, microseconds; 0 when not given
    uint64_t idleSinceMonotonic = 0;  // CLOCK_MONOTONIC, microseconds; 0 when not given
};

void CopyCut(char* to, size_t size, const char* from) {
    const size_t length = std::min(std::strlen(from), size - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

uint64_t NowUsec(clockid_t clock) {
    struct timespec now = {};
    clock_gettime(clock, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

// Reads the variant of one property into its field when it is one of those wanted; others
// are skipped. A negative errno when the reply is not as logind sends it.
int ReadProperty(sd_bus_message* reply, const char* name, SessionProperties& p) {
    struct Text {
        const char* name;
        char* field;
        size_t size;
    };
    const Text texts[] = {{"Class", p.sessionClass, sizeof p.sessionClass},
                          {"Type", p.type, sizeof p.type},
                          {"TTY", p.tty, sizeof p.tty},
                          {"Display", p.display, sizeof p.display}};
    for (const Text& text : texts) {
        if (std::strcmp(name, text.name) != 0) continue;
        const char* value = nullptr;
        const int r = sd_bus_message_read(reply, "v", "s", &value);
        if (r >= 0) CopyCut(text.field, text.size, value);
        return r;
    }
    if (std::strcmp(name, "IdleHint") == 0) {
        int hint = 0;
        const int r = sd_bus_message_read(reply, "v", "b", &hint);
        p.idleHint = hint != 0;
        return r;
    }
    if (std::strcmp(name, "IdleSinceHint") == 0)
        return sd_bus_message_read(reply, "v", "t", &p.idleSince);
    if (std::strcmp(name, "IdleSinceHintMonotonic") == 0)
        return sd_bus_message_read(reply, "v", "t", &p.idleSinceMonotonic);
    return sd_bus_message_skip(reply, "v");
}

// A GetAll reply, a{sv}, into `p`; 0, or the error code of a reply that is not such a map.
uint32_t ReadProperties(sd_bus_message* reply, SessionProperties& p) {
    int r = sd_bus_message_enter_container(reply, 'a', "{sv}");
    while (r >= 0 && (r = sd_bus_message_enter_container(reply, 'e', "sv")) > 0) {
        const char* name = nullptr;
        r = sd_bus_message_read(reply, "s", &name);
        if (r >= 0) r = ReadProperty(reply, name, p);
        if (r >= 0) r = sd_bus_message_exit_container(reply);
    }
    return r < 0 ? static_cast<uint32_t>(-r) : 0;
}

uint32_t AskProperties(const char* path, SessionProperties& p) {
    BusMessage call;
    BusMessage reply;
    uint32_t error = NewLogindCall(path, "org.freedesktop.DBus.Properties", "GetAll", call);
    if (error != 0) return error;
    const int appended = sd_bus_message_append(call.get(), "s", kLogindSession);
    if (appended < 0) return static_cast<uint32_t>(-appended);
    error = CallLogind(call.get(), reply);
    return error != 0 ? error : ReadProperties(reply.get(), p);
}

bool IsDesktop(const char* type) {
    return std::strcmp(type, "x11") == 0 || std::strcmp(type, "wayland") == 0 ||
           std::strcmp(type, "mir") == 0;
}

// Seconds from a moment of `clock` (microseconds) to now; 0 for a moment ahead of now.
uint32_t SecondsSince(uint64_t since, clockid_t clock) {
    const uint64_t now = NowUsec(clock);
    const uint64_t seconds = now > since ? (now - since) / 1000000u : 0;
    return seconds > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(seconds);
}

// Where the last input was, as the header tells.
void TellIdleness(const SessionProperties& p, UserSession& session) {
    session.idleKnown = true;
    if (!p.idleHint && IsDesktop(p.type)) {
        session.idleSeconds = 0;
    } else if (p.idleSinceMonotonic != 0) {
        session.idleSeconds = SecondsSince(p.idleSinceMonotonic, CLOCK_MONOTONIC);
    } else if (p.idleSince != 0) {
        session.idleSeconds = SecondsSince(p.idleSince, CLOCK_REALTIME);
    } else {
        session.idleKnown = false;
    }
}

// The session of one ListSessions entry, asked for its properties. False when logind did not
// say (the session counts as not known); the entry is handed on unless it is not of a user.
uint32_t VisitEntry(const char* id, const char* user, const char* path, SessionVisitor& visitor,
                    bool& goOn) {
    SessionProperties p;
    UserSession session;
    CopyCut(session.id, sizeof session.id, id);
    CopyCut(session.user, sizeof session.user, user);
    const uint32_t error = AskProperties(path, p);
    if (error == kErrorRequestCancelled) return error;
    // A session that ended between the list and its question has no properties to give.
    if (error == ENOENT || error == ENXIO) return 0;
    if (error == 0 && std::strcmp(p.sessionClass, "user") != 0) return 0;
    if (error == 0) {
        CopyCut(session.where, sizeof session.where, p.tty[0] != '\0' ? p.tty : p.display);
        TellIdleness(p, session);
    }
    goOn = visitor.Visit(session);
    return 0;
}

}  // namespace

uint32_t LinuxUserSessions::VisitSessions(SessionVisitor& visitor) {
    BusMessage call;
    BusMessage reply;
    uint32_t error = NewLogindCall(kLogindPath, kLogindManager, "ListSessions", call);
    if (error == 0) error = CallLogind(call.get(), reply);
    if (error != 0) return error;
    sd_bus_message* m = reply.get();
    int r = sd_bus_message_enter_container(m, 'a', "(susso)");
    for (bool goOn = true; r >= 0 && goOn;) {
        const char* id = nullptr;
        uint32_t uid = 0;
        const char* user = nullptr;
        const char* seat = nullptr;
        const char* path = nullptr;
        r = sd_bus_message_read(m, "(susso)", &id, &uid, &user, &seat, &path);
        if (r <= 0) break;
        error = VisitEntry(id, user, path, visitor, goOn);
        if (error != 0) return error;
    }
    return r < 0 ? static_cast<uint32_t>(-r) : 0;
}

bool LinuxUserSessions::CanAsk() {
    BusMessage call;
    BusMessage reply;
    return NewLogindCall(kLogindPath, kLogindManager, "ListSessions", call) == 0 &&
           CallLogind(call.get(), reply) == 0;
}

void LinuxUserSessions::Interrupt() { InterruptLogind(); }
