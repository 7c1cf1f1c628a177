// The metrics file over the fakes: written only with a MetricsFile, and then only after a step
// whose figures changed; a failed write said once and tried again; the counters bumped where the
// step finds the machine in use, by the cause the probe noted, and at each shutdown request; the
// settings line and the check of MetricsFile.
#include <string>
#include <utility>
#include <vector>

#include "settings/settings_problems.h"
#include "tests/unit/scheduler_fixture.h"

namespace {

constexpr const char* kMetricsPath = "/var/lib/prometheus/node-exporter/vespera.prom";

class MetricsFileTest : public SchedulerTest {
protected:
    // The counters and metricsWrittenOnce are cleared after the base fixture's own setup, so a
    // test's first step has nothing written before it and its counts start at zero. MetricsFile is
    // set for every test here; the one that needs it absent empties it again.
    void SetUp() override {
        SchedulerTest::SetUp();
        fake.power = FakePower{};
        module.LoadScheduleTexts(fake.os.instance);
        module.metricsCounted = MetricsFigures{};
        module.metricsWrittenOnce = false;
        std::snprintf(module.settings.MetricsFile, sizeof module.settings.MetricsFile, "%s",
                      kMetricsPath);
    }
    const std::string& File() { return fake.files.Content(kMetricsPath); }
    // The causes index the array by their enum value, so a cause added to UseCause needs a slot in
    // postponements as well.
    uint64_t Postponed(UseCause cause) {
        return module.metricsCounted.postponements[static_cast<int>(cause)];
    }
    // The sum over all causes shows a count that landed under the wrong cause, which a look at one
    // cause alone would miss.
    uint64_t PostponedInAll() {
        uint64_t all = 0;
        for (uint64_t n : module.metricsCounted.postponements) all += n;
        return all;
    }
};

// Two separate conditions keep the file from being written: an empty path, and a path marked as
// refused. The second part gives a path that is not empty, so that only MetricsFileRefused can
// hold the write back.
TEST_F(MetricsFileTest, NothingIsWrittenWithoutAMetricsFile) {
    module.settings.MetricsFile[0] = '\0';
    SetWindow(false);
    for (int i = 0; i < 3; ++i) module.SchedulerTick();
    EXPECT_EQ(fake.files.replaces, 0);
    // A path that was not taken is not written either.
    std::snprintf(module.settings.MetricsFile, sizeof module.settings.MetricsFile, "x.prom");
    module.settings.MetricsFileRefused = true;
    module.SchedulerTick();
    EXPECT_EQ(fake.files.replaces, 0);
}

// The fake's count of replaces stands for the writes. The first step writes, the next two find the
// same figures and leave the count at 1, and the step that enters the extension brings it to 2,
// with the new mode and the new postponement in that one write.
TEST_F(MetricsFileTest, WrittenAfterAStepWhoseFiguresChangedOnly) {
    SetWindow(false);
    module.SchedulerTick();
    ASSERT_EQ(fake.files.replaces, 1);
    EXPECT_NE(File().find("vespera_mode{mode=\"standby\"} 1\n"), std::string::npos) << File();
    module.SchedulerTick();
    module.SchedulerTick();
    EXPECT_EQ(fake.files.replaces, 1) << "unchanged figures were written again";
    // The window opens and the machine is in use: the extension shows.
    SetWindow(true);
    SetWorkingHours(false);
    module.settings.ShudownRange = 0;
    calls().processAnswers = {true};
    // The cause is set by hand beside the scripted answer, because the step files the postponement
    // under whatever lastUseCause holds when use is found.
    module.lastUseCause = UseCause::Program;
    module.SchedulerTick();
    ASSERT_EQ(module.Mode, ModeExtend);
    EXPECT_EQ(fake.files.replaces, 2);
    EXPECT_NE(File().find("vespera_mode{mode=\"extend\"} 1\n"), std::string::npos) << File();
    EXPECT_NE(File().find("vespera_postponements_total{cause=\"program\"} 1\n"), std::string::npos);
}

// A failed write must leave the figures pending although they no longer change; otherwise the
// second and third steps would not try. The fake counts failed attempts too: three failures, then
// the one that succeeds, make 4, and the last step adds none because the figures are now on disk.
TEST_F(MetricsFileTest, AFailedWriteIsSaidOnceAndTriedAgainUntilItSucceeds) {
    SetWindow(false);
    fake.files.replaceError = 5;
    module.SchedulerTick();
    module.SchedulerTick();
    module.SchedulerTick();
    EXPECT_EQ(fake.files.replaces, 3) << "the figures not written must be tried at every step";
    EXPECT_EQ(LinesWith("cannot be written (error 5)").size(), 1u);
    EXPECT_FALSE(fake.files.Exists(kMetricsPath));
    fake.files.replaceError = 0;
    module.SchedulerTick();
    // The recovery is logged once as well, so the log holds one line for the start of the trouble
    // and one for its end.
    EXPECT_EQ(LinesWith("is written again").size(), 1u);
    EXPECT_TRUE(fake.files.Exists(kMetricsPath));
    module.SchedulerTick();
    EXPECT_EQ(fake.files.replaces, 4);
}

// Where a look finds use, the cause the probe noted is counted once; where none is found, or no
// look is made, nothing is.
TEST_F(MetricsFileTest, PostponementsAreCountedWhereTheStepFindsUseByItsCause) {
    // `processes` and `hosts` are the answers the scripted probes give, `cause` is what
    // lastUseCause holds before the step, and `counted` is the expected number of postponements.
    // The unused cases set a cause too, so a step that counted from lastUseCause without use being
    // found would fail them.
    struct Case {
        const char* what;
        int32_t mode;
        int32_t trigger;
        std::vector<bool> processes, hosts;
        UseCause cause;
        uint64_t counted;
    };
    const Case cases[] = {
        {"the window's first step, a program",
         ModeStandby,
         TriggerTime,
         {true},
         {},
         UseCause::Program,
         1},
        {"the window's first step, a client",
         ModeStandby,
         TriggerClientExtend,
         {false},
         {true},
         UseCause::Client,
         1},
        {"the window's first step, unused",
         ModeStandby,
         TriggerClientExtend,
         {false},
         {false},
         UseCause::Lock,
         0},
        {"an extension's step, a lock", ModeExtend, TriggerTime, {true}, {}, UseCause::Lock, 1},
        {"an extension's step, a client",
         ModeExtend,
         TriggerClientExtend,
         {false},
         {true},
         UseCause::Client,
         1},
        {"an extension's step, a later cause",
         ModeExtend,
         TriggerTime,
         {true},
         {},
         UseCause::Cpu,
         1},
        {"an extension's step, unused", ModeExtend, TriggerTime, {false}, {}, UseCause::Program, 0},
    };
    for (const Case& c : cases) {
        Reset();
        // Cleared for each case, so that `counted` is that case's own number and not a running
        // total.
        module.metricsCounted = MetricsFigures{};
        SetWindow(true);
        SetWorkingHours(false);
        module.settings.ShudownRange = 0;
        // With a cycle of 1 the extension's step is a probe step; the next test uses 5 to get one
        // that is not.
        module.settings.CheckCycle = 1;
        module.settings.ShutdownTrigger = c.trigger;
        module.Mode = c.mode;
        calls().processAnswers.assign(c.processes.begin(), c.processes.end());
        calls().hostAnswers.assign(c.hosts.begin(), c.hosts.end());
        module.lastUseCause = c.cause;
        module.SchedulerTick();
        EXPECT_EQ(Postponed(c.cause), c.counted) << c.what;
        // The total has to equal the same number, which rules out a second count under another
        // cause.
        EXPECT_EQ(PostponedInAll(), c.counted) << c.what;
    }
}

// Both the answer and the cause are prepared as if the machine were in use, so a step that did
// probe would count 1. The empty probe record shows that the zero comes from not looking, and not
// from a probe that found nothing.
TEST_F(MetricsFileTest, AnExtensionStepThatDoesNotLookCountsNothing) {
    SetWindow(true);
    SetWorkingHours(false);
    module.settings.CheckCycle = 5;
    module.Mode = ModeExtend;
    module.extendMinutes = 1;  // the next step is not a probe step
    calls().processAnswers = {true};
    module.lastUseCause = UseCause::Program;
    module.SchedulerTick();
    EXPECT_EQ(calls().probes, "");
    EXPECT_EQ(PostponedInAll(), 0u);
}

// The three parts share one set of counters and build on each other: one postponement for the
// client, one for the session, and a total that must still be 2 after the abandoned pass. Clearing
// the counters between the parts would break the last check.
TEST_F(MetricsFileTest, TheLastLookAndTheNoticeCountUseAndAStopCountsNothing) {
    calls().realShutdown = true;
    SetWindow(true);
    SetWorkingHours(false);
    module.settings.ShudownRange = 0;
    module.settings.ShutdownTrigger = TriggerClientExtend;
    // The last look before the request finds a client.
    module.Mode = ModeShutdown;
    // With TriggerClientExtend the hosts matter as well as the programs, so the programs answer no
    // and the use is found by the host answer.
    calls().processAnswers = {false};
    calls().hostAnswers = {true};
    module.lastUseCause = UseCause::Client;
    module.SchedulerTick();
    EXPECT_EQ(module.Mode, ModeExtend);
    EXPECT_EQ(Postponed(UseCause::Client), 1u);
    // A notice cancelled for use.
    module.settings.NoticeMinutes = 5;
    module.Mode = ModeShutdown;
    // With NoticeMinutes set, this step moves from ModeShutdown to ModeNotice instead of making
    // the request. Only the following step, run during the notice, finds the use and goes to the
    // extension.
    module.SchedulerTick();
    ASSERT_EQ(module.Mode, ModeNotice);
    calls().processAnswers = {true};
    module.lastUseCause = UseCause::Session;
    module.SchedulerTick();
    EXPECT_EQ(module.Mode, ModeExtend);
    EXPECT_EQ(Postponed(UseCause::Session), 1u);
    // A host pass that a stop ended saw nothing.
    module.hostPassAbandoned = true;
    // Called directly, with lastUseCause still at Session from the step before: the abandoned flag
    // alone has to stop the count.
    module.CountPostponement();
    EXPECT_EQ(PostponedInAll(), 2u);
}

// The `failed` column is a running total over the cases: 0, then 1 and 2 for the errors 5 and
// 1190, and still 2 after the cancelled request. That last request is nevertheless counted in
// `requests`, which reaches 4.
TEST_F(MetricsFileTest, EachRequestIsCountedWithItsTimeAndKindAndAFailureAsFailed) {
    calls().realShutdown = true;
    struct Case {
        int32_t kind;
        uint32_t error;
        const char* kindLine;
        uint64_t failed;
    };
    const Case cases[] = {
        {KindPowerOff, 0, "vespera_last_shutdown_request_kind{kind=\"poweroff\"} 1", 0},
        {KindRestart, 5, "vespera_last_shutdown_request_kind{kind=\"restart\"} 1", 1},
        {KindForceRestart, 1190, "vespera_last_shutdown_request_kind{kind=\"force_restart\"} 1", 2},
        // The service's own stop ended the request: no failure of the system's.
        {KindForcePowerOff, kErrorRequestCancelled,
         "vespera_last_shutdown_request_kind{kind=\"force_poweroff\"} 1", 2},
    };
    SetWindow(true);
    SetWorkingHours(false);
    module.settings.ShutdownTrigger = TriggerTime;
    uint64_t requests = 0;
    for (const Case& c : cases) {
        // Each request gets a minute of its own, so a time left over from the case before cannot
        // pass as the new one.
        fake.clock.AdvanceMinutes(1);
        fake.power.failWith = c.error;
        module.settings.ShutdownKind = c.kind;
        // Set again for each case, so that every pass starts from the step that makes the request,
        // whatever mode the previous one ended in.
        module.Mode = ModeShutdown;
        module.SchedulerTick();
        ++requests;
        EXPECT_EQ(module.metricsCounted.requests, requests);
        EXPECT_EQ(module.metricsCounted.requestsFailed, c.failed) << c.kind;
        EXPECT_EQ(module.metricsCounted.lastRequestAt, fake.clock.InstantNow());
        EXPECT_NE(File().find(std::string(c.kindLine) + "\n"), std::string::npos) << File();
        EXPECT_NE(File().find("vespera_last_shutdown_request_timestamp_seconds " +
                              std::to_string(fake.clock.InstantNow()) + "\n"),
                  std::string::npos);
    }
}

// Minutes are shown as seconds: a WaitTime of 30 gives 1800. The idle time starts at 6 minutes and
// is expected as 420 seconds, which is 7 minutes, because the step adds its own minute before the
// file is written. The hold is shown as 1 while settingsHold has a text and as 0 once it is empty;
// the text itself is not looked for.
TEST_F(MetricsFileTest, TheSettingsAndTheExtensionsTimesAreShown) {
    SetWindow(false);
    module.settingsProblemCount = 3;
    std::snprintf(module.settingsHold, sizeof module.settingsHold, "%s", "Unknown key ProcNme00");
    module.settings.WaitTime = 30;
    module.Mode = ModeExtend;
    module.settings.CheckCycle = 5;
    module.idleMinutes = 6;
    module.SchedulerTick();
    for (const char* line : {"vespera_settings_problems 3\n", "vespera_settings_hold 1\n",
                             "vespera_wait_time_seconds 1800\n", "vespera_idle_seconds 420\n",
                             "vespera_mode{mode=\"extend\"} 1\n"})
        EXPECT_NE(File().find(line), std::string::npos) << line << File();
    module.settingsHold[0] = '\0';
    module.SchedulerTick();
    EXPECT_NE(File().find("vespera_settings_hold 0\n"), std::string::npos);
}

// Times are given as hour and minute in one number, so 2200 is 22:00, and from noon that is 10 *
// 3600 = 36000 seconds ahead. When no day can match, the line stays in the file with the value 0.
TEST_F(MetricsFileTest, StandbyShowsTheStepAtWhichTheSchedulerWillAct) {
    SetWindow(false);
    module.settings.ShutdownDay = 0;
    module.settings.ShutdownTime = 2200;  // tonight, ten hours from the fake's noon
    module.settings.ShutdownEndTime = 2203;
    module.settings.ShudownRange = 3;
    module.SchedulerTick();
    const int64_t tonight = fake.clock.InstantNow() + 10 * 3600;
    EXPECT_NE(File().find("vespera_next_window_start_timestamp_seconds " + std::to_string(tonight) +
                          "\n"),
              std::string::npos)
        << File();
    // No day matches: none comes.
    module.settings.ShutdownDay = 40;
    module.SchedulerTick();
    EXPECT_NE(File().find("vespera_next_window_start_timestamp_seconds 0\n"), std::string::npos);
}

// ---- The settings ----

using Keys = std::vector<std::pair<std::string, std::string>>;

// The fake belongs to the caller, so directory answers can be prepared before the check, and the
// keys set here stay in its profile for a module made afterwards.
std::vector<std::string> Check(FakePlatform& fake, const Keys& keys) {
    for (const auto& [key, value] : keys) fake.profile.Set(key, value);
    ServiceModule module(fake.os);
    module.ReadSettingsValues();
    std::vector<std::string> problems;
    TextSinkOf sink([&](const char* text) { problems.push_back(text); });
    module.CheckSettings(false, sink);
    return problems;
}

std::vector<std::string> SettingsLines(const Keys& keys) {
    FakePlatform fake;
    for (const auto& [key, value] : keys) fake.profile.Set(key, value);
    ServiceModule module(fake.os);
    module.ReadSettingsValues();
    std::vector<std::string> lines;
    TextSinkOf sink([&](const char* text) { lines.push_back(text); });
    module.ListSettings(sink);
    return lines;
}

// Taking the last line off and comparing the rest proves that giving MetricsFile adds its own line
// at the end and changes no other.
TEST(MetricsSettings, TheLineShowsOnlyWhenTheFileGivesIt) {
    const std::vector<std::string> without = SettingsLines({{"WaitTime", "20"}});
    std::vector<std::string> with =
        SettingsLines({{"WaitTime", "20"}, {"MetricsFile", kMetricsPath}});
    ASSERT_EQ(with.size(), without.size() + 1);
    EXPECT_EQ(with.back(), std::string("MetricsFile=[") + kMetricsPath + "]");
    with.pop_back();
    EXPECT_EQ(with, without);
}

// The directory is the path up to its last separator, but a root keeps it: "/v.prom" is looked up
// in "/" and "C:\vespera.prom" in "C:\". Answers 2 and 3 both read as a missing directory, 5 as
// denied access, and another error is given by its number. A path that is not full yields that one
// problem only, with no second one about a directory.
TEST(MetricsSettings, TheCheckNamesAPathThatIsNotTakenAndADirectoryThatCannotBeWritten) {
    struct Case {
        const char* path;
        const char* directory;  // where the check must look, with its answer
        uint32_t answer;
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {kMetricsPath, "/var/lib/prometheus/node-exporter", 0, {}},
        {"/v.prom", "/", 0, {}},
        {"C:\\exporter\\textfile_inputs\\vespera.prom", "C:\\exporter\\textfile_inputs", 0, {}},
        {"C:\\vespera.prom", "C:\\", 0, {}},
        {kMetricsPath,
         "/var/lib/prometheus/node-exporter",
         3,
         {"MetricsFile's directory /var/lib/prometheus/node-exporter does not exist: no metrics "
          "file is written until it does"}},
        {kMetricsPath,
         "/var/lib/prometheus/node-exporter",
         2,
         {"MetricsFile's directory /var/lib/prometheus/node-exporter does not exist: no metrics "
          "file is written until it does"}},
        {"/srv/m/vespera.prom",
         "/srv/m",
         5,
         {"MetricsFile's directory /srv/m cannot be written by this process (access denied): no "
          "metrics file is written; under systemd, add it to ReadWritePaths= (systemctl edit "
          "vespera)"}},
        {"/srv/m/vespera.prom",
         "/srv/m",
         31,
         {"MetricsFile's directory /srv/m cannot be written (error 31): no metrics file is "
          "written"}},
        {"/srv/m/vespera.txt",
         "/srv/m",
         0,
         {"MetricsFile=/srv/m/vespera.txt does not end in .prom: the exporters' textfile "
          "collectors read only *.prom files"}},
        {"vespera.prom",
         "",
         0,
         {"MetricsFile=vespera.prom is not a full path: no metrics file is written"}},
        {"metrics\\vespera.prom",
         "",
         0,
         {"MetricsFile=metrics\\vespera.prom is not a full path: no metrics file is written"}},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        fake.files.directoryErrors[c.directory] = c.answer;
        // Any other directory asked for is missing: the check must ask for the file's own.
        fake.files.otherDirectoryError = 3;
        std::vector<std::string> problems = Check(fake, {{"MetricsFile", c.path}});
        // The check may end a problem with a note of the line in the settings file, which is cut
        // off here. A problem without the note stays whole, since rfind then gives npos and substr
        // takes everything.
        for (std::string& p : problems) p = p.substr(0, p.rfind(" (line"));
        EXPECT_EQ(problems, c.problems) << c.path;
    }
}

TEST(MetricsSettings, APathTooLongForItsBufferIsNotTaken) {
    FakePlatform fake;
    // One slash, kPathSize letters and ".prom" make kPathSize + 6 bytes, while the buffer takes
    // kPathSize - 1 and its terminator. Only one problem is expected, so the overlong path must
    // not also be reported for its ending or its directory.
    const std::string path = "/" + std::string(kPathSize, 'm') + ".prom";
    const std::vector<std::string> problems = Check(fake, {{"MetricsFile", path}});
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].substr(0, problems[0].rfind(" (line")),
              "MetricsFile is longer than " + std::to_string(kPathSize - 1) +
                  " bytes: no metrics file is written");
    // The module inside Check is gone by now, so a second one reads the same profile to show that
    // reading alone sets the refusal, without CheckSettings.
    ServiceModule module(fake.os);
    module.ReadSettingsValues();
    EXPECT_TRUE(module.settings.MetricsFileRefused);
}

// The key is given in lower case on purpose: it must be recognised whatever its case, and an
// unknown key would show up as a problem.
TEST(MetricsSettings, TheKeyIsKnown) {
    FakePlatform fake;
    EXPECT_EQ(Check(fake, {{"metricsfile", kMetricsPath}}), std::vector<std::string>{});
}

}  // namespace
