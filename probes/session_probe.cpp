// CheckUserSessions: with UserIdleMinutes given, is a user at this machine? A user's session
// (console, desktop, SSH, Remote Desktop) whose last input is less than that many minutes ago
// counts as use, like a listed program. The probe cannot be sure of a session whose idleness
// the system does not tell, nor of a list it cannot read: each counts as use, the first such
// step of a run says why in a WRN line, and the living status names what held the machine.
#include <cstdio>
#include <cstring>

#include "service/service_module.h"

namespace {

constexpr uint32_t kStatusRecentRow = 1023;
constexpr uint32_t kStatusUnknownRow = 1024;
constexpr uint32_t kStatusUnaskedRow = 1025;
constexpr int kNoteFormatSize = 200;

// Looks through the sessions until the first with recent input or an unknown idle time.
class SessionScan final : public SessionVisitor {
public:
    explicit SessionScan(uint32_t limitSeconds) : limitSeconds_(limitSeconds) {}
    bool Visit(const UserSession& session) override {
        if (session.idleKnown && session.idleSeconds >= limitSeconds_) return true;
        found = session;
        held = true;
        return false;
    }

    bool held = false;
    UserSession found;

private:
    uint32_t limitSeconds_;
};

}  // namespace

bool ServiceModule::CheckUserSessions() {
    sessionHold = SessionHold::None;
    if (settings.UserIdleMinutes == 0) return false;
    SessionScan scan(static_cast<uint32_t>(settings.UserIdleMinutes) * 60u);
    const uint32_t error = os.sessions.VisitSessions(scan);
    if (error != 0) return SessionsCannotBeAsked(error);
    if (!scan.held) {
        VLOG_STEP(LOG, "All user sessions idle!\n");
        return false;
    }
    const UserSession& s = scan.found;
    std::snprintf(sessionHoldUser, sizeof sessionHoldUser, "%s", s.user);
    std::snprintf(sessionHoldWhere, sizeof sessionHoldWhere, "%s", s.where[0] ? s.where : s.id);
    if (!s.idleKnown) {
        sessionHold = SessionHold::Unknown;
        VLOG_STEP(LOG, "[%s] Session %s idle time unknown, counted as in use!\n", s.user, s.id);
        return true;
    }
    sessionHold = SessionHold::Recent;
    sessionHoldMinutes = s.idleSeconds / 60u;
    VLOG_STEP(LOG, "[%s] Session %s (%s) input %u min ago!\n", s.user, s.id, s.where,
              sessionHoldMinutes);
    return true;
}

bool ServiceModule::SessionsCannotBeAsked(uint32_t error) {
    sessionHold = SessionHold::Unasked;
    sessionHoldError = error;
    VLOG_STEP(LOG, "[sessions] Not readable, counted as in use!\n");
    if (sessionWarned) return true;
    sessionWarned = true;
    VLOG_ALWAYS(WRN,
                "     Warning --- the users' sessions cannot be asked [%u]; every such step "
                "counts as use\n",
                error);
    return true;
}

void ServiceModule::AppendSessionNote(char* text, size_t size) {
    if (sessionHold == SessionHold::None || lastUseCause != UseCause::Session) return;
    char format[kNoteFormatSize];
    char note[kLivingStatusSize];
    switch (sessionHold) {
    case SessionHold::Recent:
        os.strings.LoadString(os.instance, kStatusRecentRow, format, sizeof format);
        std::snprintf(note, sizeof note, format, sessionHoldUser, sessionHoldWhere,
                      sessionHoldMinutes);
        break;
    case SessionHold::Unknown:
        os.strings.LoadString(os.instance, kStatusUnknownRow, format, sizeof format);
        std::snprintf(note, sizeof note, format, sessionHoldUser, sessionHoldWhere);
        break;
    default:
        os.strings.LoadString(os.instance, kStatusUnaskedRow, format, sizeof format);
        std::snprintf(note, sizeof note, format, sessionHoldError);
        break;
    }
    const size_t used = std::strlen(text);
    if (used + 1 < size) std::snprintf(text + used, size - used, "%s%s", used ? "／" : "", note);
}
