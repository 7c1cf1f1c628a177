// LinuxUserSessions: logind's ListSessions reply a(susso) (id, uid, user, seat, path), and one
// GetAll of each session's properties, read into a UserSession.
#include "platform/linux/user_sessions.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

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

// A GetAll of the session object at `path`; 0, or the errno of a call that cannot be made.
uint32_t NewPropertiesCall(const char* path, BusMessage& call) {
    const uint32_t error = NewLogindCall(path, "org.freedesktop.DBus.Properties", "GetAll", call);
    if (error != 0) return error;
    const int appended = sd_bus_message_append(call.get(), "s", kLogindSession);
    return appended < 0 ? static_cast<uint32_t>(-appended) : 0;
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

// One ListSessions entry, and the GetAll that asks for its properties.
struct Entry {
    UserSession session;
    BusMessage call;
    BusMessage reply;
    uint32_t error = 0;
};

// The session of one entry, from its properties, into entry.session. False when it is not a
// user's, or ended between the list and its question; a session whose properties could not be
// read stays with its idleness not known.
bool TellSession(Entry& entry) {
    // A session that ended between the list and its question has no properties to give.
    if (entry.error == ENOENT || entry.error == ENXIO) return false;
    if (entry.error != 0) return true;
    SessionProperties p;
    if (ReadProperties(entry.reply.get(), p) != 0) return true;
    if (std::strcmp(p.sessionClass, "user") != 0) return false;
    UserSession& session = entry.session;
    CopyCut(session.where, sizeof session.where, p.tty[0] != '\0' ? p.tty : p.display);
    TellIdleness(p, session);
    return true;
}

// The entries of a ListSessions reply, a(susso), each with its GetAll made; 0, or the error.
uint32_t ReadEntries(sd_bus_message* m, std::vector<std::unique_ptr<Entry>>& entries) {
    int r = sd_bus_message_enter_container(m, 'a', "(susso)");
    while (r >= 0) {
        const char* id = nullptr;
        uint32_t uid = 0;
        const char* user = nullptr;
        const char* seat = nullptr;
        const char* path = nullptr;
        r = sd_bus_message_read(m, "(susso)", &id, &uid, &user, &seat, &path);
        if (r <= 0) break;
        auto entry = std::make_unique<Entry>();
        CopyCut(entry->session.id, sizeof entry->session.id, id);
        CopyCut(entry->session.user, sizeof entry->session.user, user);
        const uint32_t error = NewPropertiesCall(path, entry->call);
        if (error != 0) return error;
        entries.push_back(std::move(entry));
    }
    return r < 0 ? static_cast<uint32_t>(-r) : 0;
}

}  // namespace

uint32_t LinuxUserSessions::VisitSessions(SessionVisitor& visitor) {
    BusMessage call;
    BusMessage reply;
    uint32_t error = NewLogindCall(kLogindPath, kLogindManager, "ListSessions", call);
    if (error == 0) error = CallLogind(call.get(), reply);
    if (error != 0) return error;
    std::vector<std::unique_ptr<Entry>> entries;
    error = ReadEntries(reply.get(), entries);
    if (error != 0 || entries.empty()) return error;
    // Every session is asked at once: the answers come in one wait, not one after another.
    std::vector<sd_bus_message*> calls;
    std::vector<BusMessage> replies(entries.size());
    std::vector<uint32_t> errors(entries.size(), 0);
    for (const auto& entry : entries) calls.push_back(entry->call.get());
    error = CallLogindAll(calls.data(), replies.data(), errors.data(), entries.size());
    if (error != 0) return error;
    for (size_t i = 0; i < entries.size(); ++i) {
        Entry& entry = *entries[i];
        *entry.reply.out() = sd_bus_message_ref(replies[i].get());
        entry.error = errors[i];
        if (TellSession(entry) && !visitor.Visit(entry.session)) break;
    }
    return 0;
}

bool LinuxUserSessions::CanAsk() {
    BusMessage call;
    BusMessage reply;
    return NewLogindCall(kLogindPath, kLogindManager, "ListSessions", call) == 0 &&
           CallLogind(call.get(), reply) == 0;
}

void LinuxUserSessions::Interrupt() { InterruptLogind(); }
