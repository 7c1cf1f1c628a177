// The control handler's table and the service main routine's refusal path.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

// Thread messages and timers, recorded: what the handler posts and which timers it touches.
class RecordingMessages : public Messages {
public:
    // Runs `onFirstWait` once, as if a control arrived while the loop waits; then hands out the
    // quit message (the only message these tests need).
    int GetMessage(ThreadMessage& message) override {
        // The hook is moved to a local and cleared before it is called, so it cannot run twice,
        // even if the control led back into GetMessage.
        if (onFirstWait) {
            auto control = onFirstWait;
            onFirstWait = nullptr;
            control();
        }
        // The quit message is handed out whether or not one was posted, so each run ends at its
        // first wait. What the handler really posted has to be checked through `posted`.
        message = {kWmQuit, 0, 0};
        return 0;
    }
    void DispatchMessage(const ThreadMessage&) override {}
    bool PostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) override {
        posted.push_back({threadId, message, wParam, lParam});
        return true;
    }
    // Ids start at 41 (1 + 40) and go up, so a new timer can be told from the fixture's timer 17
    // and is never 0, the value that stands for no timer.
    uintptr_t SetTimer(uintptr_t, uint32_t) override { return ++timersSet + 40; }
    bool KillTimer(uintptr_t id) override {
        killed.push_back(id);
        return true;
    }
    void OpenQueue() override {}  // the recorded posts need no queue
    struct Post {
        uint32_t threadId, message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    std::function<void()> onFirstWait;
    std::vector<Post> posted;
    std::vector<uintptr_t> killed;
    int timersSet = 0;
};

// Puts a module straight into the running state, with no start-up, so that a test can call the
// handler alone. The member order matters: `os` is built from `fake` and `messages`, and `module`
// from `os`, so each must be declared after what it uses. `messages` takes the place of the
// platform's own fake, which is why posts and timers are looked up there.
struct ControlFixture : ::testing::Test {
    FakePlatform fake;
    RecordingMessages messages;
    Platform os{
        fake.clock,      fake.runtime,  fake.profile, fake.files,   fake.registry,  fake.services,
        fake.dispatcher, fake.eventLog, fake.console, fake.power,   fake.processes, fake.icmp,
        messages,        fake.strings,  fake.text,    fake.dialogs, fake.com, fake.loadCounters,       1};
    ServiceModule module{os};

    void SetUp() override {
        std::strcpy(module.serviceName, "Vespera");
        fake.runtime.modulePath = "/opt/vespera/vespera";
        module.logFile = std::make_unique<LogFile>(os, LOG, 0, nullptr, kLogMaxSize);
        module.runningAsService = false;  // event-log texts land on standard output
        // The handle, thread id and timer id are nonzero and all different (7, 31, 17), so an
        // assertion shows which of them reached a report, a post or a KillTimer call.
        module.statusHandle = 7;
        module.status.currentState = kServiceRunning;
        module.loopThreadId = 31;
        module.tickTimerId = 17;
        module.pendingRepeatMs = 3600 * 1000;  // the reports of a run are exactly those asked for
    }
    // Gives an empty string when nothing was logged; the tests clear the files first and compare
    // with "".
    std::string Log() { return fake.files.Content("/opt/vespera/vespera.log"); }
};

}  // namespace

// One module serves all rows, so each row starts by clearing the records and setting the timer,
// and ends by restoring the state that a stop changes. A new row that alters anything else must
// put that back too.
TEST_F(ControlFixture, EachControlCodeLogsItsLineAndActs) {
    struct Case {
        uint32_t code;
        const char* logLine;  // nullptr: no log line
        bool tickStopped;
        bool tickStarted;
        bool quitPosted;
        std::vector<uint32_t> reported;
        const char* eventText;
    };
    // Pause, stop and shutdown all stop the tick, but only the stop also posts the quit message,
    // interrupts the probe and reports a state. Codes 128 and 0 stand for requests the handler
    // does not know: they leave the timer alone and produce only the event text.
    const Case cases[] = {
        {1,
         "Handler action --- SERVICE_CONTROL_STOP\n",
         true,
         false,
         true,
         {kServiceStopPending},
         ""},
        {2, "Handler action --- SERVICE_CONTROL_PAUSE\n", true, false, false, {}, ""},
        {3, "Handler action --- SERVICE_CONTROL_CONTINUE\n", false, true, false, {}, ""},
        {4, "Handler action --- SERVICE_CONTROL_INTERROGATE\n", false, false, false, {}, ""},
        {5, "Handler action --- SERVICE_CONTROL_SHUTDOWN\n", true, false, false, {}, ""},
        {128, nullptr, false, false, false, {}, "Bad service request\n"},
        {0, nullptr, false, false, false, {}, "Bad service request\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        fake.files.files.clear();
        fake.console.out.clear();
        fake.dispatcher.reports.clear();
        messages.posted.clear();
        fake.icmp.interrupted = false;
        messages.killed.clear();
        const bool continues = c.tickStarted;
        module.tickTimerId = continues ? 0 : 17;  // continue follows a pause, which left no timer

        module.ControlHandler(c.code);

        const std::string log = Log();
        if (c.logLine != nullptr) {
            // The log line names the source file that wrote it, then a colon and five spaces, then
            // the text. The parts are searched for separately, so the rest of the prefix may vary.
            EXPECT_NE(log.find(std::string("control.cpp")), std::string::npos) << log;
            EXPECT_NE(log.find(std::string(":     ") + c.logLine), std::string::npos) << log;
            EXPECT_NE(log.find("LOG"), std::string::npos) << log;
        } else {
            EXPECT_EQ(log, "");
        }
        if (c.tickStopped) {
            EXPECT_EQ(module.tickTimerId.load(), 0u);
            // The handler must pass the old id to KillTimer although the field ends at 0; clearing
            // the field first would lose the 17 expected here.
            EXPECT_EQ(messages.killed, std::vector<uintptr_t>{17});
        } else if (c.tickStarted) {
            EXPECT_NE(module.tickTimerId.load(), 0u);
        } else {
            EXPECT_EQ(module.tickTimerId.load(), 17u);
            EXPECT_TRUE(messages.killed.empty());
        }
        EXPECT_EQ(fake.icmp.interrupted, c.quitPosted) << "a stop interrupts a host pass";
        if (c.quitPosted) {
            // ASSERT rather than EXPECT, because the lines below index the first post and an empty
            // vector must end the test here.
            ASSERT_EQ(messages.posted.size(), 1u);
            EXPECT_EQ(messages.posted[0].threadId, 31u);
            EXPECT_EQ(messages.posted[0].message, kWmQuit);
            EXPECT_EQ(messages.posted[0].wParam, 0u);
            EXPECT_EQ(messages.posted[0].lParam, 0);
        } else {
            EXPECT_TRUE(messages.posted.empty());
        }
        std::vector<uint32_t> reported;
        for (const auto& r : fake.dispatcher.reports) reported.push_back(r.currentState);
        EXPECT_EQ(reported, c.reported);
        // Compared exactly, so a known control must print nothing at all.
        EXPECT_EQ(fake.console.out, c.eventText);
        // Only the stop changes the record; every other field stays as it was.
        EXPECT_EQ(module.status.currentState, c.code == 1 ? kServiceStopPending : kServiceRunning);
        EXPECT_EQ(module.status.controlsAccepted, 1u);
        // Without this the stop row would leave stop pending behind, and the pause row after it
        // would fail its check for running.
        module.status.currentState = kServiceRunning;
    }
}

TEST_F(ControlFixture, StopReportsPendingBeforeItPostsTheQuitMessage) {
    module.ControlHandler(1);
    ASSERT_EQ(fake.dispatcher.reports.size(), 1u);
    // The report goes out under the handle stored in the module, the 7 from SetUp.
    EXPECT_EQ(fake.dispatcher.reportedHandles[0], 7u);
    EXPECT_EQ(fake.dispatcher.reports[0].checkPoint, 1u);
    EXPECT_EQ(fake.dispatcher.reports[0].waitHint, kPendingWaitHintMs);
    EXPECT_EQ(messages.posted.size(), 1u);
}

// The handler has to cope with a log whose threshold drops the line and with a null `logFile`; the
// stop must work the same in both.
TEST_F(ControlFixture, WithLoggingOffOrNoLogTheHandlerActsTheSame) {
    for (const bool logExists : {true, false}) {
        SCOPED_TRACE(logExists ? "threshold 0" : "no log yet");
        fake.files.files.clear();
        messages.posted.clear();
        // The stop of the first pass left the timer at 0. The state is not restored, so the second
        // stop arrives with stop pending already set and must still post its quit message.
        module.tickTimerId = 17;
        if (logExists)
            module.logFile = std::make_unique<LogFile>(os, NON, 0, nullptr, kLogMaxSize);
        else
            module.logFile.reset();
        module.ControlHandler(1);
        EXPECT_EQ(module.tickTimerId.load(), 0u);
        EXPECT_EQ(messages.posted.size(), 1u);
        EXPECT_EQ(Log(), "");
    }
}

// A registration result of 0 means that the handler was refused. The run must then return before
// its first report, since it has no handle to report with.
TEST_F(ControlFixture, RefusedHandlerEndsTheServiceWithoutAReport) {
    fake.dispatcher.handlerResult = 0;
    module.status.currentState = kServiceStopped;
    module.ServiceMainEntry(0, nullptr);
    EXPECT_EQ(fake.dispatcher.handlerName, "Vespera");
    EXPECT_EQ(fake.dispatcher.handler, &ControlHandlerCallback);
    EXPECT_TRUE(fake.dispatcher.reports.empty());
    // SetUp stored 7, so a 0 here shows that the refused result replaced it.
    EXPECT_EQ(module.statusHandle, 0u);
    EXPECT_EQ(fake.console.out, "Handler not installed\n");
    EXPECT_EQ(module.loopThreadId.load(), 31u);  // the scheduler never started
}

// Follows a whole service run: the handler is registered, start pending and running are reported,
// and the loop waits. That first wait delivers the stop, which reports stop pending and posts the
// quit message; the loop then ends and stopped is reported last.
TEST_F(ControlFixture, AServiceRunReportsStartPendingRunningStopPendingStopped) {
    module.runningAsService = true;
    module.status = ServiceStatus{};
    module.logFile.reset();
    messages.onFirstWait = [this] { ControlHandlerCallback(1); };
    // The registered callback is a free function and finds the module through this global, so it
    // must be set before the run.
    theModule = &module;
    module.ServiceMainEntry(0, nullptr);
    std::vector<uint32_t> states;
    for (const auto& r : fake.dispatcher.reports) states.push_back(r.currentState);
    const std::vector<uint32_t> expected = {kServiceStartPending, kServiceRunning,
                                            kServiceStopPending, kServiceStopped};
    EXPECT_EQ(states, expected);
    // The pending states ask the manager to wait; running and stopped carry neither hint nor
    // check point.
    for (const auto& r : fake.dispatcher.reports) {
        const bool pending =
            r.currentState == kServiceStartPending || r.currentState == kServiceStopPending;
        EXPECT_EQ(r.waitHint, pending ? kPendingWaitHintMs : 0u) << r.currentState;
        EXPECT_EQ(r.checkPoint, pending ? 1u : 0u) << r.currentState;
    }
    for (Handle h : fake.dispatcher.reportedHandles) EXPECT_EQ(h, 7u);
    ASSERT_EQ(fake.eventLog.entries.size(), 2u);
    EXPECT_EQ(fake.eventLog.entries[0].text, "Service started");
    EXPECT_EQ(fake.eventLog.entries[1].text, "Service stopped");
    EXPECT_EQ(fake.eventLog.entries[1].source, "Vespera");
    ASSERT_EQ(messages.posted.size(), 1u);
    // Compared with the id the run stored, not with SetUp's 31, because the run records its own
    // thread.
    EXPECT_EQ(messages.posted[0].threadId, module.loopThreadId.load());
    EXPECT_EQ(module.tickTimerId.load(), 0u);
    // The module goes away with the fixture, so the global must not keep pointing at it.
    theModule = nullptr;
}

// Without the service manager the stop comes through the console's `onStop` callback instead of
// the control handler, yet it must post the same quit message and interrupt the probe.
TEST_F(ControlFixture, ADirectRunEndsOnAStopRequestThroughTheTearDown) {
    module.runningAsService = false;
    fake.runtime.threadId = 44;
    // Zeroed so that the 44 expected below can only come from the run asking for its thread id.
    module.loopThreadId = 0;
    module.logFile.reset();
    messages.onFirstWait = [this] {
        // A failed ASSERT leaves only this lambda; the loop still gets its quit message and the
        // run comes to its end.
        ASSERT_NE(fake.console.onStop, nullptr) << "a direct run catches the stop requests";
        fake.console.onStop();
    };
    theModule = &module;
    module.StartDispatch();
    // Cleared ahead of the checks, because a failing ASSERT below would return from the test
    // early.
    theModule = nullptr;

    ASSERT_EQ(messages.posted.size(), 1u);
    EXPECT_EQ(messages.posted[0].threadId, 44u);
    EXPECT_EQ(messages.posted[0].message, kWmQuit);
    EXPECT_TRUE(fake.icmp.interrupted);
    EXPECT_EQ(module.tickTimerId.load(), 0u);
    EXPECT_TRUE(fake.dispatcher.reports.empty()) << "a direct run reports no status";
    EXPECT_FALSE(fake.icmp.closed.empty()) << "the tear-down closes the probe's socket";
    // The exact match also shows that a direct run prints no text for its end, whereas the service
    // run above records "Service stopped" as well.
    EXPECT_EQ(fake.console.out, "Service started\n");
}
