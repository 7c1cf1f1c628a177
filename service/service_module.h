// ServiceModule: the one process-wide object. Every operation of the service is a member; the
// members of each subsystem are implemented in that subsystem's folder. Fields are grouped by the
// subsystem that owns them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "log/log_file.h"
#include "platform/facts.h"
#include "platform/platform.h"
#include "probes/load_history.h"
#include "probes/process_scan.h"
#include "probes/session_hold.h"
#include "probes/use_cause.h"
#include "scheduler/metrics_text.h"
#include "scheduler/window_calendar.h"
#include "settings/settings.h"

// Scheduler modes, written to the log as these numbers.
constexpr int32_t ModeStandby = 1;
constexpr int32_t ModeExtend = 2;
constexpr int32_t ModeShutdown = 9;
constexpr int32_t ModeHold = 10;
constexpr int32_t ModeNotice = 11;  // a shutdown announced, its notice running

// Trigger modes of ShutdownTrigger.
constexpr int32_t TriggerTime = 1;
constexpr int32_t TriggerClientExtend = 2;
constexpr int32_t TriggerClientDepend = 3;

// Kinds of shutdown of ShutdownKind.
constexpr int32_t KindRestart = 1;
constexpr int32_t KindPowerOff = 2;
constexpr int32_t KindForceRestart = 3;
constexpr int32_t KindForcePowerOff = 4;

// Service states as the service manager knows them.
constexpr uint32_t kServiceStopped = 1;
constexpr uint32_t kServiceStartPending = 2;
constexpr uint32_t kServiceStopPending = 3;
constexpr uint32_t kServiceRunning = 4;

// Pending states: the time the service manager is told to wait for the next report, how often
// the pending reporter advances the check point, and for how long at most (a stop waits for the
// step in progress, a host pass included).
constexpr uint32_t kPendingWaitHintMs = 3000;
constexpr uint32_t kPendingRepeatMs = 1000;
constexpr uint32_t kMaxPendingRepeats = 60;

// Entry and buffer sizes of the schedule texts (kKindNameSize, kDescFormatSize, kDayNameSize,
// kDayTextSize, kDescriptionSize) are facts of the backend the build targets: Shift-JIS takes two
// bytes for a Japanese character, UTF-8 three, so the Linux build gives every text room to fit
// whole.

constexpr int kDayLetterSize = 4;
constexpr int kNoticeFormatSize = 192;
constexpr int kNoticeSize = 256;
constexpr int kServiceNameSize = 256;
constexpr int kLivingStatusSize = 256;
constexpr int kEchoBufferSize = 1024;
constexpr int kEchoRequestLength = 44;
constexpr int kHostPassNoAnswer = -1;
constexpr int kHostPassAbandoned = -2;
// The pass could not read all that its sockets held within its time: an answer may be among it.
constexpr int kHostPassUnread = -3;
// A host on one of this machine's links that did not answer the echo could not be asked at the
// link layer: it may be there.
constexpr int kHostPassLinkUnasked = -4;
// What the last host step owed to the link layer: nothing, a client's answer there, or a client
// it could not ask.
enum class LinkHeld { No, Answered, Unasked };
// What the last host step could see: it looked, or it could not (no socket, replies unread).
enum class HostLook { Looked, NoSocket, RepliesUnread };
constexpr uint32_t kStringHostsNotPinged = 900;     // the living status's note for each
constexpr uint32_t kStringHostRepliesUnread = 901;  // HostLook that could not look
constexpr uint32_t kStringCheckCannotPing = 902;
constexpr uint32_t kStringRehearsalCannotPing = 903;

constexpr uint32_t kStringServiceName = 100;
constexpr uint32_t kRegistrarScriptId = 100;
constexpr uint32_t kStringPathNotStartable = 250;
constexpr uint32_t kStringPathTooLong = 251;
// The executable's path has a character that the narrow charset (the ANSI code page) cannot hold.
constexpr uint32_t kStringPathNotInCharset = 800;

// The registration's identifiers, chosen once and kept.
extern const Guid AppIdGuid;
extern const char kAppIdText[];  // "{34FD6A3F-5954-4317-A8BE-3D457B01D011}"
extern const Guid LibraryIdGuid;
extern const char kLibraryIdText[];        // "{41FD5321-16A7-41EE-841E-5E7B91F05173}"
extern const ObjectMapEntry kObjectMap[];  // lists no classes: only its end marker

extern const char kVersionText[];  // the project version, "1.4.3.0"

// The thread message that asks the loop to read the settings again between two steps.
constexpr uint32_t kWmReloadSettings = 0x8001;  // WM_APP + 1

// The switches of the command line.
enum class CommandSwitch { None, Unknown, UnregServer, RegServer, Service, Check, Help, Version };
class SettingsLines;
class SettingsProblems;
class StepCalls;

// The size of the hold's reason: the text of the first settings problem that may hide use.
constexpr int kSettingsHoldSize = 256;

class ServiceModule {
public:
    // A module steps with its own probes and shutdown action, unless it is handed others.
    explicit ServiceModule(Platform& platform);
    ServiceModule(Platform& platform, StepCalls& calls);
    ServiceModule(const ServiceModule&) = delete;
    ServiceModule& operator=(const ServiceModule&) = delete;

    Platform& os;
    // What a scheduler step asks of the probes and the shutdown action (scheduler/step_calls.h).
    StepCalls& steps;

    // ---- Service host: entry and command line (service/) ----
    // The process entry: returns the process exit code.
    int ProcessEntry();
    void ServiceModuleInit(const ObjectMapEntry* map, Handle instance, uint32_t serviceNameId,
                           const Guid& libraryId);
    // The one switch of the command line: None without arguments, Unknown for anything but one
    // known switch. `count` is the number of arguments, `first` the first of them or nullptr.
    CommandSwitch ReadCommandSwitch(uint32_t& count, const char*& first);
    // Says on standard error why the command line is refused, then the usage; returns the exit
    // code (ERROR_BAD_ARGUMENTS).
    int RefuseCommandLine(uint32_t count, const char* first);
    void StartDispatch();
    // True when the executable's path, and every name made from it, fits its buffer.
    bool OwnPathFits();
    // Says on standard error and in the event log why the path is refused: string row `textId`,
    // by default that it is too long.
    void RefuseOwnPath(uint32_t textId = kStringPathTooLong);
    // The usage of every switch, and the version, on standard output.
    void PrintUsage();
    void PrintVersion();

    // ---- Service host: service control (service/) ----
    void ServiceMainEntry(uint32_t argc, char** argv);
    void ControlHandler(uint32_t control);
    void StopDirectRun();

    // ---- Service host: installation and registration (service/) ----
    int32_t RegisterModule(bool regTypeLib, bool asService);
    int32_t UnregisterModule();
    bool InstallService();
    bool RemoveService();
    bool IsServiceInstalled();
    // Shows the string table's row `id` in a message box with the service name as caption.
    void ShowMessage(uint32_t id);
    // Shows that the old entry is still marked for deletion; false, for InstallService.
    bool ReportMarkedForDelete();
    // Shows why a registration or unregistration failed: row `deniedId` for access denied (5),
    // else row `failedId` with the code in it.
    void ShowFailure(uint32_t deniedId, uint32_t failedId, int32_t code);

    // ---- Service host: status and event log (service/) ----
    bool ReportStatus(uint32_t state);
    // While start or stop is pending: the same state again with the check point advanced, so
    // the service manager sees progress; false (nothing reported) in any other state, or once
    // the pending state has been repeated for as long as a stop may take.
    bool RepeatPendingStatus();
    // The reporter thread that repeats a pending state every kPendingRepeatMs while the service
    // runs; stopped before the final report.
    void StartPendingReporter();
    void StopPendingReporter();
    void WriteEventLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // As WriteEventLog, as a warning entry.
    void WriteEventWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void WriteEventLogV(uint16_t type, const char* format, va_list args);

    // ---- Scheduler (scheduler/) ----
    void RunScheduler();
    void SchedulerTick();
    void StartTick();
    void StopTick();
    // Asks the loop thread to end the run: posts the quit, which the loop takes after the step in
    // progress and the messages queued before it. Safe from any thread; false while no loop
    // thread is recorded or when the post fails.
    bool RequestStop();
    // True when `message` is a tick of the running timer, one for which the loop runs a step.
    bool IsRunningTick(const ThreadMessage& message) const;
    bool IsWorkingHours();
    bool IsShutdownWindow();
    // Notes the local time of a step on the scheduler's way through local time (windowSteps), so
    // that a time the clock shows again is known for one, whatever the mode.
    void NoteStepTime();
    void ShutdownProc(int32_t kind);
    // The shutdown notice: announcing, one step of it, its end, and its cancel when the service
    // stops. AnnounceShutdown is true when the system took the scheduled shutdown.
    bool AnnounceShutdown(int32_t kind, uint32_t flags);
    void ComposeNotice(int32_t kind, char* out, int size);
    void NoticeStep();
    void EndNotice(int32_t nextMode);
    void CancelNoticeAtStop();
    // Sets the wake alarm (WakeTime) for a power off with these request flags, `minutesUntilDown`
    // minutes from now; a restart sets none.
    void SetWakeAlarmFor(uint32_t flags, uint32_t minutesUntilDown);
    // The living status of the current mode into `text` (cut to `size`), and its report to the
    // service manager when it differs from the last one sent.
    void ComposeLivingStatus(char* text, size_t size);
    // The standby status while the window is open now: the window and its end, the start-up
    // guard while it lasts, and the step that will act; false while the window is closed.
    bool ComposeOpenWindowStatus(char* text, size_t size);
    void PublishLivingStatus();
    // Tells the service manager that the loop is alive, promising the next report within one
    // tick and the longest step.
    void ReportAlive();
    // Whether a program holds a shutdown lock; logs who and why, or, once a run, that locks
    // cannot be asked for.
    bool CheckShutdownLocks();
    // ---- Scheduler: the last look and the service's own shutdown (scheduler/) ----
    // Every kind of use looked at once more, right before a power off: true (and logged) when
    // the machine is in use.
    bool LastLookFindsUse();
    // The wake alarm and the request with these flags: 0, or the request's error (logged).
    uint32_t RequestShutdown(uint32_t flags);
    // The notice's last step: the last look, then the service's own request.
    void EndOfNotice();
    // Cancels the service's own scheduled shutdown, logging why.
    // Cancels the shutdown of ours, logged with `why`; the cancel's result (1116: a user had
    // already aborted it).
    uint32_t CancelOwnShutdown(const char* why);
    void CancelForUse();
    void EndNoticeCancelledByUser();
    // At start-up: a shutdown of the service's own that an earlier run left pending is cancelled.
    void CancelLeftoverShutdown();

    // ---- Settings (settings/) ----
    void ReadSettings();
    void ReadShutdownDays();
    void ReadNoticeAndWake();
    // UserIdleMinutes (settings/read_session_keys.cpp, settings/check_session_keys.cpp).
    void ReadSessionKeys();
    void ListSessionKeys(TextSink& sink) const;
    void CheckSessionKeys(SettingsLines& lines, SettingsProblems& problems);
    // Reads the settings file into `settings`; no log is opened and nothing is written.
    void ReadSettingsValues();
    // TrafficKBps and CpuPercent (settings/read_load_keys.cpp), and their problems
    // (settings/check_load_keys.cpp).
    void ReadLoadKeys();
    void CheckLoadKeys(SettingsLines& lines, SettingsProblems& problems);
    void ListLoadKeys(TextSink& sink) const;
    // The settings lines as the log shows them ("Logging=2", ...), in their order.
    void ListSettings(TextSink& sink) const;
    // Names each problem of the settings file as read; returns how many. Host names are looked
    // up only when `resolveHosts`, since a name server may keep the caller waiting.
    int CheckSettings(bool resolveHosts, TextSink& sink);
    // The schedule description of the settings; false when one has no row in its tables.
    bool ComposeDescription(char* out, int size) const;
    // The check command: the settings, their problems, the schedule and its next windows on
    // standard output. Returns 0 with no problem, 1 with problems, 2 when the file cannot be read.
    int RunCheckCommand();
    void LoadScheduleTexts(Handle instance);
    // The name of a shutdown kind; a kind outside the table is named as the power off it makes.
    const char* KindText(int32_t kind) const;
    void WriteDescription();
    // A WRN line and an event-log warning for the settings file and the executable's directory
    // when others than the system's administrators may write them.
    void WarnWritableOwnFiles();

    // ---- Settings: the reload, and what the running service read (settings/) ----
    // The settings lines, their problems and the hold, logged as the start-up logs them.
    void LogSettingsRead();
    // The settings file read again between two steps (the service manager's reload, SIGHUP on
    // Linux), on the loop thread: logged as at start-up, the description, the ping sockets and
    // the fingerprint renewed. The mode and its counters go on: an extension, a notice or a hold
    // under way is not cut short by it, and the start-up guard is not run again.
    void ReloadSettings();
    // The fingerprint of the settings as read (the settings lines and the hold), as 16 hex digits.
    void ComposeSettingsFingerprint(char* text, size_t size);
    // A service run records its process id and fingerprint under its registry key, for -Check
    // to compare with the file; the record goes at the end of the run.
    void RecordRunningSettings();
    void ForgetRunningSettings();
    // -Check's line on the running service: whether the settings it read are the file's; nothing
    // when no running service has recorded them.
    void SayRunningSettings();

    // ---- Settings: the lines not read as written, and the hold they make (settings/) ----
    // A problem that may hide use (a line of [Settings] that is not read, a listed name that can
    // never match, a file that cannot be read) holds the service: it runs and probes, but makes
    // no shutdown until the file is mended and the service restarted.
    // CheckSettings' work: every problem, each with its line where the file tells it.
    void CheckSettingsFile(bool resolveHosts, SettingsProblems& problems);
    // Names each line of the settings file that the reader does not take as written.
    void CheckSettingsLines(SettingsLines& lines, SettingsProblems& problems);
    // At the top of ShutdownProc: true, and the refusal logged, while the service holds.
    bool SettingsHoldRefusesShutdown(int32_t kind);
    // The hold's one line ("Hold: ...") into `text`; false when the service does not hold.
    bool ComposeSettingsHold(char* text, size_t size) const;
    // The living status with the hold added to it, when the service holds.
    void AddSettingsHoldToStatus(char* text, size_t size);
    // The log's WRN line and the event log's warning of the hold, at start-up.
    void ReportSettingsHold();
    // The first problem that may hide use, as CheckSettings named it; empty when none.
    char settingsHold[kSettingsHoldSize] = {};

    // ---- Probes (probes/) ----
    // Every scan reads every process afresh. A scan that cannot look counts as use. Beside the
    // listed programs and the shutdown locks, the probes of this machine's own use that the
    // settings turn on are asked here, so they count at every step the programs count at.
    bool CheckProcesses();
    // Records what found the machine in use (lastUseCause); true, for the probe's return.
    bool NoteUse(UseCause cause);
    // The load probe (probes/load_probe.cpp): TrafficKBps and CpuPercent. SampleLoad takes a
    // reading of the counters (at start-up and every step); CheckLoad takes one more and measures
    // since the look before: UseCause::Traffic or Cpu when the load counts as use, None when not.
    bool LoadProbeOn() const;
    void SampleLoad();
    UseCause CheckLoad();
    void NoteLoadBlind(uint32_t error);
    bool ComposeLoadNote(char* text, size_t size);
    void AppendLoadNote(char* text, size_t size);
    bool CheckListedProcesses();
    // The lowest slot that names process `id`, kProcSlots for none, -1 when it runs and cannot
    // be read for any name (with processReadError set); `names` is the room to read them into.
    int SlotOfProcess(uint32_t id, ProcessNames& names);
    // Records why the scan could not look, says so once a run, and answers true: in use.
    bool CannotLook(ProcessBlind why, uint32_t id, uint32_t error);
    // The text that names why the last scan could not look, for the living status and the
    // check command; false when it looked.
    bool ComposeProcessBlindNote(char* text, size_t size);
    // Appends that text to the living status `text` (of `size` bytes), when there is one.
    void AppendProcessBlindNote(char* text, size_t size);
    // User sessions (probes/session_probe.cpp): with UserIdleMinutes on, a session with input
    // within that many minutes, or one whose idleness is not told, counts as use; so does a
    // list that cannot be read (said once a run). The living status names the session.
    bool CheckUserSessions();
    bool SessionsCannotBeAsked(uint32_t error);
    void AppendSessionNote(char* text, size_t size);
    bool OpenPingSocket();
    int ClosePingSocket();
    bool CheckHosts();
    bool PingHost(const char* name);
    // One pass over `count` host names: the index of the first that answered, or
    // kHostPassNoAnswer, or kHostPassAbandoned when a stop interrupted it, or kHostPassUnread.
    int HostPass(const char* const* names, int count);
    // Host probe that cannot look: the once-a-run warning of the last step's HostLook; whether
    // the settings ask for clients that this process cannot ping (no ICMP socket opens); the
    // note that the living status carries while the host steps cannot look.
    bool OpenPingSockets();  // OpenPingSocket's steps
    void WarnHostLookOnce();
    bool HostsCannotBePinged();
    void AppendHostLookNote(char* text, size_t size);

    // ---- Metrics file (scheduler/, settings/): figures for an exporter's textfile collector ----
    // After a step begun at `stepStartMs` (the clock's MonotonicMs): the figures gathered, and
    // the MetricsFile replaced whole when they differ from those last written. Nothing without
    // a MetricsFile.
    void WriteMetrics(uint64_t stepStartMs);
    // The figures as they stand, the counters included.
    void GatherMetrics(MetricsFigures& figures);
    // A look at the shutdown's time found the machine in use: counted by lastUseCause.
    void CountPostponement();
    // A shutdown request with these flags was made, with this result (0, or its error).
    void CountShutdownRequest(uint32_t flags, uint32_t error);
    // MetricsFile, read from the settings file; its problems, for CheckSettingsFile.
    void ReadMetricsKeys();
    void CheckMetricsFile(SettingsLines& lines, SettingsProblems& problems);
    // ---- Probes: the host probe's link-layer asking, LinkProbe (probes/) ----
    // At a pass's sending: each host's addresses on this machine's links are asked at the link
    // layer beside the echo request (nothing when LinkProbe is off).
    void SendLinkRequests(const HostAddresses* addresses, int count);
    // The pass's outcome with the link layer's answers: when no host answered the echo, the
    // lowest host that answered at the link layer within the pass's time-out (from `sentAt`),
    // else kHostPassLinkUnasked when a host on a link could not be asked; any other outcome
    // stands as the echo gave it.
    int LinkPassOutcome(int echoOutcome, uint64_t sentAt, int count);
    // CheckHosts' line and use for an outcome the link layer gave; false for any other outcome.
    bool NoteLinkOutcome(const char* const* names, int outcome);
    // The living status's note while the last host step was held up by the link layer.
    void AppendLinkProbeNote(char* text, size_t size);
    // The settings: LinkProbe read, and checked (its bounds, a client on a link for it to ask).
    void ReadLinkProbeKey();
    void CheckLinkProbeKey(bool resolveHosts, SettingsLines& lines, SettingsProblems& problems);
    // ---- Port probe: connections from other hosts to the listed ports (probes/, settings/) ----
    void ReadPortKeys();
    void ListPortKeys(TextSink& sink) const;
    void CheckPortKeys(const SettingsLines& lines, SettingsProblems& problems);
    // True when an established connection from another host reaches a listed port, or when the
    // connections cannot be listed (said once a run); false with no port listed.
    bool CheckListenPorts();
    // The living status's note of the last port look: the connection that holds the machine
    // up, or why the connections could not be listed; false when there is none to give.
    bool ComposePortNote(char* text, size_t size);
    void AppendPortNote(char* text, size_t size);

    // ---- Diagnostic log (log/) ----
    void OpenLog(int32_t threshold);
    void LogPrintf(int32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // As LogPrintf, but the line is written whatever the threshold (the log must be on).
    void LogPrintfAlways(int32_t level, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    // As LogPrintf (or, with `always`, LogPrintfAlways) for a line of the source `source`, which
    // the journal keeps beside the message.
    void LogPrintfFrom(const LogSource& source, int32_t level, bool always, const char* format,
                       ...) __attribute__((format(printf, 5, 6)));
    void LogPrintfV(int32_t level, bool always, const LogSource* source, const char* format,
                    va_list args);
    // Under a service manager: the line to its journal, at its level and without the source
    // prefix, whatever the log file's threshold. Called with the log's lock held.
    void SendToJournal(int32_t level, const LogSource* source, const char* message);
    void CloseLog();
    // Passes on the log's own warning, once: to the event log (the journal) in a service run,
    // to standard error in a direct run. Called with the log's lock held.
    void SayLogNotice();

    // ==== Fields ====

    // Service identity and status record (service/).
    char serviceName[kServiceNameSize] = {};
    bool runningAsService = true;
    Handle statusHandle = 0;
    ServiceStatus status;
    // The status record is written by the service thread, the dispatcher thread and the pending
    // reporter, one report at a time.
    std::mutex statusLock;
    uint32_t pendingRepeats = 0;
    uint32_t pendingRepeatMs = kPendingRepeatMs;  // tests that must not see a repeat lengthen it
    std::thread pendingReporter;
    std::mutex pendingReporterLock;
    std::condition_variable pendingReporterWake;
    bool pendingReporterEnd = false;

    // Installation (service/): this process has had the entry deleted (or found it already
    // marked for deletion), and a new entry could not be made while the old one remains.
    bool serviceDeleteRequested = false;
    bool serviceMarkedForDelete = false;

    // Installation (service/): the service manager's error of the last failed InstallService or
    // RemoveService, taken before its message box was shown; the registration's exit code.
    uint32_t serviceManagerError = 0;

    // Settings and the schedule texts (settings/).
    Settings settings;
    char KindName[4][kKindNameSize] = {};
    char DescFormat[3][kDescFormatSize] = {};
    char DayName[9][kDayNameSize] = {};
    char WorkingDaysName[kDayNameSize] = {};  // Monday to Friday, as one word
    char DayLetter[7][kDayLetterSize] = {};   // one character a weekday, Sunday first

    // Scheduler state (scheduler/). Mode, prevMode and the counters belong to the loop thread;
    // tickTimerId and loopThreadId are shared with the control handler's thread.
    int32_t Mode = ModeStandby;
    int32_t prevMode = -1;
    uint32_t lapMinutes = 0;
    uint32_t extendMinutes = 0;
    uint32_t idleMinutes = 0;
    uint32_t holdMinutes = 0;
    bool noticeRunning = false;  // a scheduled shutdown of ours is pending
    uint32_t noticeMinutes = 0;  // minutes since it was announced
    int32_t noticeEndsAt = 0;    // HHMM at which the system goes down
    // The last look and the notice's own request (scheduler/): the flags of the announced
    // shutdown, and whether the shutdown step's last look found the machine in use.
    uint32_t noticeFlags = 0;
    bool lastLookFoundUse = false;
    // A notice of ours ended by a user, or outlived by the scheduler (the system did not go
    // down at its end): the hold that follows lasts until the working hours begin, and the
    // first hold step says that the notice was outlived.
    bool nightHold = false;
    bool noticeOutlived = false;
    std::atomic<uintptr_t> tickTimerId{0};
    // The living status last sent (loop thread), and whether the missing lock list was logged.
    char livingStatus[kLivingStatusSize] = {};
    bool lockQueryWarned = false;
    std::atomic<uint32_t> loopThreadId{0};

    // The shutdown window's calendar (scheduler/window_calendar.h): the latest local time the
    // steps have seen, so that a time shown again opens no window (loop thread).
    WindowSteps windowSteps;
    bool windowRepeatLogged = false;

    // Process probe (probes/): why the last scan could not look (the process, the error), the
    // error of the last process that could not be read, and whether a run has said so.
    ProcessBlind processBlind = ProcessBlind::None;
    uint32_t processBlindId = 0;
    uint32_t processBlindError = 0;
    uint32_t processReadError = 0;
    bool processBlindWarned = false;
    // What the last probe that found the machine in use saw (probes/), UseCause::None before.
    UseCause lastUseCause = UseCause::None;
    // Load probe (probes/): the readings, what the last look saw, its figures, and the error of
    // the last reading that failed (said once a run).
    enum class LoadSeen { None, Traffic, Cpu, Blind };
    LoadHistory loadHistory;
    LoadSeen loadSeen = LoadSeen::None;
    uint64_t lastTrafficKBps = 0;
    uint32_t lastCpuPercent = 0;
    uint32_t loadBlindError = 0;
    bool loadBlindWarned = false;
    // User session probe (probes/session_probe.cpp): what held the last step that asked, the
    // session's user and place, its minutes since input or the error of the list; whether this
    // run has warned that the sessions cannot be asked.
    SessionHold sessionHold = SessionHold::None;
    char sessionHoldUser[64] = {};
    char sessionHoldWhere[64] = {};
    uint32_t sessionHoldMinutes = 0;
    uint32_t sessionHoldError = 0;
    bool sessionWarned = false;
    // Service control (service/): set by a stop (the control or a direct run's stop request) on
    // its own thread; the run reads it once the loop thread's queue exists, so a stop whose quit
    // message could not be posted yet still ends the run before its loop starts.
    std::atomic<bool> stopRequested{false};


    // Metrics file (scheduler/): the counters and the last request, kept by the decision
    // points; the figures last written; the problems the start-up's settings check named; and
    // the error of the last write that failed, said once until a write succeeds again.
    MetricsFigures metricsCounted;
    MetricsFigures metricsWritten;
    bool metricsWrittenOnce = false;
    int32_t settingsProblemCount = 0;
    uint32_t metricsWriteError = 0;

    // Host probe (probes/). echoSequence is process-wide: every probe of the process shares it.
    uintptr_t pingSocket = kInvalidSocket;
    uintptr_t pingSocket6 = kInvalidSocket;  // the ICMPv6 socket beside it
    bool hostPassAbandoned = false;          // the last CheckHosts was ended by a stop
    // What the last host step could see, and whether this run has said why it could not look.
    HostLook hostLook = HostLook::Looked;
    bool pingUnavailableWarned = false;
    bool repliesUnreadWarned = false;
    // The link-layer asking of the pass in progress (LinkProbe): each host's IPv4 and IPv6
    // answer, whether an asking is open, and what the last host step owed to it (the host's
    // slot in the pass, for the living status's note).
    LinkAnswer linkAnswers[2 * kHostSlots] = {};
    bool linkAsking = false;
    LinkHeld linkHeld = LinkHeld::No;
    char linkHeldHost[kNameSize] = {};
    uint8_t echoRequest[kEchoBufferSize] = {};
    uint8_t echoReply[kEchoBufferSize] = {};
    static uint16_t echoSequence;

    // Port probe (probes/): what the last look found (a connection, its port and peer, or that
    // the connections could not be listed and why), and whether a run has said it cannot look.
    bool portConnected = false;
    uint16_t portConnectedPort = 0;
    char portConnectedPeer[64] = {};
    bool portBlind = false;
    uint32_t portBlindError = 0;
    bool portBlindWarned = false;

    // COM server module (service/): the ATL.DLL module record, its object map and type library.
    ComModule comModule = {};
    const ObjectMapEntry* objectMap = nullptr;
    Guid libraryId = {};

    // Diagnostic log (log/): the current log, owned here; its writes, opening and closing are
    // serialised by logLock.
    std::unique_ptr<LogFile> logFile;
    std::mutex logLock;
    // Set before a run by a program that shows every level whatever the threshold (the
    // rehearsal); the settings still read and echo the configured Logging.
    bool logsEveryLevel = false;
};

// The first instant after `downAt` whose time of day is `wakeTime` (HHMM), to the minute, on a
// day the machine is kept for: with a weekday list `days` (ShutdownDays), a listed day (a power
// off on Friday night under Mon-Fri wakes on Monday); with an empty set, any day (the single
// ShutdownDay powers off on that one night and keeps the machine on all the others).
LocalTime NextWakeTime(const LocalTime& downAt, int32_t wakeTime, WeekdaySet days = 0);
// Whether the shutdown window opens on the date of `date`: on the weekdays of `days` when that
// set is not empty, else as ShutdownDay says (0 every day, 1 to 31 a day of the month, -1 Sunday
// to -7 Saturday).
bool ShutdownDayMatches(const LocalTime& date, int32_t shutdownDay, WeekdaySet days);

// True when `now` lies in the range from `from` up to but excluding `to`; a range whose start is
// not below its end wraps past midnight.
bool InTimeRange(int32_t now, int32_t from, int32_t to);

// The Internet checksum (RFC 1071) of `length` bytes, words taken least significant byte first.
uint32_t IcmpChecksum(const uint8_t* data, int length);

// The plain functions that the platform calls back; they forward to the one module.
void ServiceMainCallback(uint32_t argc, char** argv);
void ControlHandlerCallback(uint32_t control);
void DirectRunStopCallback();
// The one module that the callbacks reach; set by the process entry.
extern ServiceModule* theModule;
