// ShutdownProc against a recording power switch: the flags by kind, the order of the steps,
// the line written before anything is touched, and the line of a refused request.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/unit/log_lines.h"

namespace {

// Lines() reads the log back from this path, so it has to be the file that the module opens under
// FakePlatform.
const std::string kLogPath = "/opt/vespera/vespera.log";
const char kSource[] = "shutdown.cpp";

// The minutes are fixed in the text, so the line fits only a module holding 5, 40 and 21, as the
// Shutdown constructor sets them. A test that changes one has to spell out its own line.
std::string ShutdownLine(int kind) {
    return "     LapTime=[  5, 40,21] --- ShutdownProc(" + std::to_string(kind) + ")!!!";
}

struct Shutdown {
    Shutdown() {
        // The tests call ShutdownProc directly, with no start-up before it, so the log is opened
        // here.
        module.OpenLog(DBG);
        module.lapMinutes = 5;
        module.extendMinutes = 40;
        module.idleMinutes = 21;
    }
    // Reads the file anew at each call, so a test can also take the lines while ShutdownProc is
    // still running.
    std::vector<LoggedMessage> Lines() { return LoggedMessages(fake.files, kLogPath); }

    // Declared before the module, which is built on fake.os and has to be destroyed first.
    FakePlatform fake;
    ServiceModule module{fake.os};
};

TEST(ShutdownProc, EachKindAsksForItsFlagsAfterThePrivilege) {
    struct Case {
        int32_t kind;
        const char* request;
    };
    // Kinds 3 and 4 are kinds 1 and 2 with 4 (EWX_FORCE) added: 3 + 4 = 7 and 9 + 4 = 13. A kind
    // outside 1 to 4 falls back to the flags of kind 2.
    const Case cases[] = {
        {1, "ExitWindows(3,0)"},  {2, "ExitWindows(9,0)"},       {3, "ExitWindows(7,0)"},
        {4, "ExitWindows(13,0)"}, {0, "ExitWindows(9,0)"},       {5, "ExitWindows(9,0)"},
        {-1, "ExitWindows(9,0)"}, {INT_MIN, "ExitWindows(9,0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Shutdown s;
        s.module.ShutdownProc(c.kind);
        EXPECT_EQ(s.fake.power.calls,
                  (std::vector<std::string>{"EnableShutdownPrivilege", c.request}));
        // The line names the kind as configured, also outside 1 to 4.
        EXPECT_EQ(s.Lines(), (std::vector<LoggedMessage>{{"LOG", kSource, ShutdownLine(c.kind)}}));
    }
}

TEST(ShutdownProc, TheLineIsWrittenBeforeThePrivilegeIsTouched) {
    Shutdown s;
    std::vector<LoggedMessage> atPrivilege;
    // Copies the log at the moment the privilege is asked for; a line written later would be
    // missing from the copy.
    s.fake.power.onPrivilege = [&] { atPrivilege = s.Lines(); };
    s.fake.power.privilegeResult = false;  // the request still goes out
    s.module.ShutdownProc(4);
    EXPECT_EQ(atPrivilege, (std::vector<LoggedMessage>{{"LOG", kSource, ShutdownLine(4)}}));
    EXPECT_EQ(s.fake.power.calls,
              (std::vector<std::string>{"EnableShutdownPrivilege", "ExitWindows(13,0)"}));
}

TEST(ShutdownProc, ARefusedRequestWritesOneErrorLine) {
    struct Case {
        int32_t kind;
        uint32_t error;
        uint32_t flags;
    };
    // Kind 7 shows that the fallback flags are also the ones named when the request is refused.
    const Case cases[] = {{2, 1190, 9}, {3, 5, 7}, {7, 1314, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Shutdown s;
        s.fake.power.failWith = c.error;
        s.module.ShutdownProc(c.kind);
        EXPECT_EQ(s.fake.power.namedFlags, std::vector<uint32_t>{c.flags});
        EXPECT_EQ(s.Lines(),
                  (std::vector<LoggedMessage>{{"LOG", kSource, ShutdownLine(c.kind)},
                                              {"ERR", kSource,
                                               "     Error --- ExitWindowsEx(); function error! [" +
                                                   std::to_string(c.error) + "]"}}));
    }
}

TEST(ShutdownProc, AnAcceptedRequestWritesNoErrorLine) {
    Shutdown s;
    s.module.ShutdownProc(2);
    EXPECT_TRUE(s.fake.power.namedFlags.empty());
    EXPECT_EQ(s.Lines(), (std::vector<LoggedMessage>{{"LOG", kSource, ShutdownLine(2)}}));
}

TEST(ShutdownProc, ASecondCallRepeatsEveryStep) {
    Shutdown s;
    s.module.ShutdownProc(1);
    // The second line must show 9, so the minutes are read at each call and not kept from the
    // first.
    s.module.lapMinutes = 9;
    s.module.ShutdownProc(1);
    EXPECT_EQ(s.fake.power.calls,
              (std::vector<std::string>{"EnableShutdownPrivilege", "ExitWindows(3,0)",
                                        "EnableShutdownPrivilege", "ExitWindows(3,0)"}));
    EXPECT_EQ(s.Lines(),
              (std::vector<LoggedMessage>{
                  {"LOG", kSource, ShutdownLine(1)},
                  {"LOG", kSource, "     LapTime=[  9, 40,21] --- ShutdownProc(1)!!!"}}));
}

}  // namespace
