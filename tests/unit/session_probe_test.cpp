// UserIdleMinutes over a fake of the users' sessions: a session with input within the minutes,
// one whose idleness is not told and a list that cannot be read each count as use (the cause
// Session), idle sessions do not; the log, the once-a-run warning and the living status; the
// key's reading, bounds and check; without the key nothing is asked and nothing shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/unit/log_lines.h"

namespace {

const std::string kLogPath = "/opt/vespera/vespera.log";

// Builds a session for the fake's list. The strings are copied without a length check, so they
// must fit the fields of UserSession; idleSeconds carries no meaning when known is false, and the
// callers pass 0 then.
UserSession Session(const char* id, const char* user, const char* where, bool known,
                    uint32_t idleSeconds) {
    UserSession s;
    std::strcpy(s.id, id);
    std::strcpy(s.user, user);
    std::strcpy(s.where, where);
    s.idleKnown = known;
    s.idleSeconds = idleSeconds;
    return s;
}

// Every idle time around the limit, for limits from 1 minute to a day: a session counts
// exactly while its idle seconds are below the limit's.
TEST(SessionProbe, ASessionCountsExactlyWhileItsInputIsWithinTheMinutes) {
    for (const int32_t minutes : {1, 2, 15, 59, 60, 61, 720, 1440}) {
        // A day, 1440 minutes, makes 86400 seconds, and twice that still fits in 32 bits;
        // UINT32_MAX is the longest idle time the field can hold.
        const uint32_t limit = static_cast<uint32_t>(minutes) * 60u;
        for (const uint32_t idle :
             {0u, 1u, limit / 2, limit - 1, limit, limit + 1, 2 * limit, UINT32_MAX}) {
            SCOPED_TRACE(std::to_string(minutes) + " min, idle " + std::to_string(idle) + " s");
            FakePlatform fake;
            fake.sessions.list = {Session("3", "anna", "pts/1", true, idle)};
            ServiceModule module(fake.os);
            module.settings.UserIdleMinutes = minutes;
            // The limit itself already counts as idle: for 15 minutes the limit is 900 seconds, so
            // 899 is use with the cause Session, while 900 gives None.
            const bool inUse = idle < limit;
            EXPECT_EQ(module.CheckProcesses(), inUse);
            EXPECT_EQ(module.lastUseCause, inUse ? UseCause::Session : UseCause::None);
        }
    }
}

TEST(SessionProbe, AnySessionThatCannotBeToldIdleHoldsTheMachine) {
    struct Case {
        const char* what;
        std::vector<UserSession> list;
        uint32_t error;
        bool inUse;
        // How many sessions were handed over before the probe stopped: it ends at the first one
        // that counts as use, and a list with an error hands over none.
        int visited;
        std::vector<LoggedMessage> lines;
    };
    const char kIdle[] = "     LapTime=[  0,  0, 0] --- All user sessions idle!";
    // The limit is 10 minutes, or 600 seconds. Ben's 601 seconds are just idle, while 250 seconds
    // are use and are logged as 4 minutes, rounded down. With the error set, the step counts as
    // use although the one session in the list has been idle for an hour.
    const Case cases[] = {
        {"no session", {}, 0, false, 0, {{"LOG", "session_probe.cpp", kIdle}}},
        {"every session idle long enough",
         {Session("1", "anna", "tty1", true, 3600), Session("2", "ben", "pts/0", true, 601)},
         0,
         false,
         2,
         {{"LOG", "session_probe.cpp", kIdle}}},
        {"the second had input 4 minutes ago: the list is read no further",
         {Session("1", "anna", "tty1", true, 3600), Session("2", "ben", "pts/0", true, 250),
          Session("3", "cleo", ":0", true, 0)},
         0,
         true,
         2,
         {{"LOG", "session_probe.cpp",
           "     LapTime=[  0,  0, 0] --- [ben] Session 2 (pts/0) input 4 min ago!"}}},
        {"a session whose idleness is not told",
         {Session("1", "anna", "tty1", true, 3600), Session("c2", "ben", "", false, 0)},
         0,
         true,
         2,
         {{"LOG", "session_probe.cpp",
           "     LapTime=[  0,  0, 0] --- [ben] Session c2 idle time unknown, counted as in "
           "use!"}}},
        {"the list cannot be read",
         {Session("1", "anna", "tty1", true, 3600)},
         kErrorRequestTimedOut,
         true,
         0,
         {{"LOG", "session_probe.cpp",
           "     LapTime=[  0,  0, 0] --- [sessions] Not readable, counted as in use!"},
          {"WRN", "session_probe.cpp",
           "     Warning --- the users' sessions cannot be asked [1460]; every such step counts "
           "as use"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform fake;
        fake.sessions.list = c.list;
        fake.sessions.error = c.error;
        ServiceModule module(fake.os);
        module.OpenLog(DBG);
        module.settings.UserIdleMinutes = 10;
        EXPECT_EQ(module.CheckProcesses(), c.inUse);
        EXPECT_EQ(fake.sessions.queries, 1);
        EXPECT_EQ(fake.sessions.visited, c.visited);
        std::vector<LoggedMessage> lines = LoggedMessages(fake.files, kLogPath);
        // The process scan's line comes first; the sessions' lines follow it.
        ASSERT_FALSE(lines.empty());
        // Keeps as many lines from the end as the case expects: of three logged lines with two
        // expected, the first is dropped, which is the process scan's.
        lines.erase(lines.begin(), lines.begin() + (lines.size() - c.lines.size()));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(SessionProbe, TheWarningThatTheSessionsCannotBeAskedComesOnceARun) {
    FakePlatform fake;
    fake.sessions.error = kErrorFileNotFound;
    ServiceModule module(fake.os);
    module.OpenLog(ERR);
    module.settings.UserIdleMinutes = 5;
    // One module takes the three steps, as in a single run, and each step still answers in use.
    // The log is opened with ERR, and the warning must appear even so.
    for (int step = 0; step < 3; ++step) EXPECT_TRUE(module.CheckProcesses());
    int warnings = 0;
    for (const LoggedMessage& line : LoggedMessages(fake.files, kLogPath))
        warnings += line.body.find("sessions cannot be asked [2]") != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, 1);
}

// Without the key (or with it 0) the sessions are never asked; a listed program or a lock
// that holds the step is asked before them.
TEST(SessionProbe, OffWithoutItsKeyAndAfterTheProgramsAndLocks) {
    FakePlatform fake;
    fake.sessions.list = {Session("1", "anna", "tty1", true, 0)};
    ServiceModule module(fake.os);
    // The session has input right now and would hold the machine, so false with no query shows
    // that UserIdleMinutes at its default switches the probe off.
    EXPECT_FALSE(module.CheckProcesses());
    EXPECT_EQ(fake.sessions.queries, 0);
    module.settings.UserIdleMinutes = 5;
    // A held lock answers the step first: the cause is Lock and the query count stays 0. Once the
    // lock is gone, the same session decides and the count goes to 1.
    fake.power.lockAnswer = LockQuery::Held;
    EXPECT_TRUE(module.CheckProcesses());
    EXPECT_EQ(module.lastUseCause, UseCause::Lock);
    EXPECT_EQ(fake.sessions.queries, 0);
    fake.power.lockAnswer = LockQuery::None;
    EXPECT_TRUE(module.CheckProcesses());
    EXPECT_EQ(module.lastUseCause, UseCause::Session);
    EXPECT_EQ(fake.sessions.queries, 1);
}

// The living status names the session that holds the machine up, and only while it does.
TEST(SessionProbe, TheLivingStatusNamesTheSessionThatHolds) {
    struct Case {
        const char* what;
        std::vector<UserSession> list;
        uint32_t error;
        const char* note;  // nullptr: none
    };
    // The name in brackets is where the session is, or its id when that is empty, as with c2. The
    // notes give the minutes rounded down, 250 seconds as 4, and the error number as a plain
    // value.
    const Case cases[] = {
        {"recent input",
         {Session("2", "ben", "pts/0", true, 250)},
         0,
         "ユーザー ben（pts/0）に 4 分前の入力があるため、使用中とみなしています"},
        {"not told",
         {Session("c2", "ben", "", false, 0)},
         0,
         "ユーザー ben（c2）のセッションは無操作時間が分からないため、使用中とみなしています"},
        {"no list",
         {},
         1460,
         "ユーザーのセッションを問い合わせできないため、使用中とみなしています（エラー 1460）"},
        {"idle", {Session("2", "ben", "pts/0", true, 9999)}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform fake;
        fake.sessions.list = c.list;
        fake.sessions.error = c.error;
        ServiceModule module(fake.os);
        module.settings.UserIdleMinutes = 10;
        // The order matters: CheckProcesses leaves behind what held the step, and
        // PublishLivingStatus turns that into the text.
        module.CheckProcesses();
        module.PublishLivingStatus();
        ASSERT_FALSE(fake.dispatcher.statuses.empty());
        const std::string status = fake.dispatcher.statuses.back();
        if (c.note == nullptr) {
            // The three notes in the table begin with this word, so its absence means that none of
            // them is shown.
            EXPECT_EQ(status.find("ユーザー"), std::string::npos) << status;
        } else {
            EXPECT_NE(status.find(c.note), std::string::npos) << status;
        }
        // Once the sessions are idle, the note goes.
        fake.sessions.error = 0;
        // An empty list without an error counts as idle, so the next step has to clear the note
        // that the previous one left.
        fake.sessions.list = {};
        module.CheckProcesses();
        module.PublishLivingStatus();
        EXPECT_EQ(fake.dispatcher.statuses.back().find("ユーザー"), std::string::npos);
    }
}

// Reads the keys and then checks them; the check works on what was read, so the order is fixed.
// The false leaves host names unresolved.
std::vector<std::string> CheckWith(ServiceModule& module) {
    module.ReadSettingsValues();
    std::vector<std::string> problems;
    TextSinkOf sink([&](const char* text) { problems.push_back(text); });
    module.CheckSettings(false, sink);
    return problems;
}

// The key as read, its settings line, and what the check says of it.
TEST(SessionProbe, TheKeyIsReadBoundedListedAndChecked) {
    struct Case {
        const char* value;  // nullptr: not given
        bool canAsk;
        int32_t read;
        const char* line;  // nullptr: no settings line
        std::vector<std::string> problems;
    };
    // 1441 is cut to 1440, while -5 becomes 0, which switches the probe off and leaves no settings
    // line. Where the sessions cannot be asked, 30 is kept as read and reported as a problem; the
    // same is no problem while the key is missing or 0.
    const Case cases[] = {
        {nullptr, false, 0, nullptr, {}},
        {"0", false, 0, nullptr, {}},
        {"1", true, 1, "UserIdleMinutes=1", {}},
        {"30", true, 30, "UserIdleMinutes=30", {}},
        {"1440", true, 1440, "UserIdleMinutes=1440", {}},
        {"1441",
         true,
         1440,
         "UserIdleMinutes=1440",
         {"UserIdleMinutes=1441 is beyond 1440: it is taken as 1440"}},
        {"-5",
         true,
         0,
         nullptr,
         {"UserIdleMinutes=-5 is below 1: the users' sessions are not asked"}},
        {"30",
         false,
         30,
         "UserIdleMinutes=30",
         {"UserIdleMinutes=30 cannot work here: this system's sessions cannot be asked (on "
          "Linux: systemd-logind does not answer on the system bus), so every step counts as "
          "use"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(none)");
        FakePlatform fake;
        if (c.value != nullptr) fake.profile.Set("UserIdleMinutes", c.value);
        fake.sessions.canAsk = c.canAsk;
        ServiceModule module(fake.os);
        std::vector<std::string> problems = CheckWith(module);
        EXPECT_EQ(module.settings.UserIdleMinutes, c.read);
        std::vector<std::string> lines;
        TextSinkOf sink([&](const char* text) { lines.push_back(text); });
        module.ListSettings(sink);
        bool shown = false;
        for (const std::string& line : lines) {
            // rfind with position 0 matches just at the start of the line, so it works as a prefix
            // test.
            if (line.rfind("UserIdleMinutes", 0) != 0) continue;
            shown = true;
            EXPECT_EQ(line, c.line);
        }
        EXPECT_EQ(shown, c.line != nullptr);
        EXPECT_EQ(problems, c.problems);
    }
}

}  // namespace
