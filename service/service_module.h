// ServiceModule: the one process-wide object. Every operation of the service is a member; the
// members of each subsystem are implemented in that subsystem's folder. Fields are grouped by the
// subsystem that owns them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "log/log_file.h"
#include "platform/platform.h"
#include "settings/settings.h"

// Scheduler modes, written to the log as these numbers.
constexpr int32_t ModeStandby = 1;
constexpr int32_t ModeExtend = 2;
constexpr int32_t ModeShutdown = 9;
constexpr int32_t ModeHold = 10;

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

// Entry and buffer sizes of the schedule texts. Shift-JIS takes two bytes for a Japanese
// character, UTF-8 three, so the Linux build gives every text room to fit whole.
#if defined(_WIN32)
constexpr int kKindNameSize = 16;
constexpr int kDescFormatSize = 128;
constexpr int kDayNameSize = 6;
constexpr int kDayTextSize = 8;
constexpr int kDescriptionSize = 128;
#else
constexpr int kKindNameSize = 32;
constexpr int kDescFormatSize = 192;
constexpr int kDayNameSize = 16;
constexpr int kDayTextSize = 16;
constexpr int kDescriptionSize = 192;
#endif

constexpr int kServiceNameSize = 256;
constexpr int kEchoBufferSize = 1024;
constexpr int kEchoRequestLength = 44;
constexpr int kHostPassNoAnswer = -1;
constexpr int kHostPassAbandoned = -2;

constexpr uint32_t kStringServiceName = 100;
constexpr uint32_t kRegistrarScriptId = 100;

// The registration's identifiers, chosen once and kept.
extern const Guid AppIdGuid;
extern const char kAppIdText[];      // "{34FD6A3F-5954-4317-A8BE-3D457B01D011}"
extern const Guid LibraryIdGuid;
extern const char kLibraryIdText[];  // "{41FD5321-16A7-41EE-841E-5E7B91F05173}"
extern const ObjectMapEntry kObjectMap[];  // lists no classes: only its end marker

extern const char kVersionText[];    // "1.4.3.0"

class ServiceModule {
public:
    explicit ServiceModule(Platform& platform);
    ServiceModule(const ServiceModule&) = delete;
    ServiceModule& operator=(const ServiceModule&) = delete;

    Platform& os;

    // ---- Service host: entry and command line (service/) ----
    // The process entry: returns the process exit code.
    int ProcessEntry();
    void ServiceModuleInit(const ObjectMapEntry* map, Handle instance, uint32_t serviceNameId,
                           const Guid& libraryId);
    // The position just past the next separator character of `text`, or nullptr.
    const char* FindNextSwitch(const char* text, const char* separators);
    void StartDispatch();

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

    // ---- Service host: status and event log (service/) ----
    bool ReportStatus(uint32_t state);
    void WriteEventLog(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // ---- Scheduler (scheduler/) ----
    void RunScheduler();
    void SchedulerTick();
    void StartTick();
    void StopTick();
    bool IsWorkingHours();
    bool IsShutdownWindow();
    void ShutdownProc(int32_t kind);

    // ---- Settings (settings/) ----
    void ReadSettings();
    void LoadScheduleTexts(Handle instance);
    void WriteDescription();

    // ---- Probes (probes/) ----
    bool CheckProcesses();
    bool OpenPingSocket();
    int ClosePingSocket();
    bool CheckHosts();
    bool PingHost(const char* name);
    // One pass over `count` host names: the index of the first that answered, or
    // kHostPassNoAnswer, or kHostPassAbandoned when a stop interrupted it.
    int HostPass(const char* const* names, int count);

    // ---- Diagnostic log (log/) ----
    void OpenLog(int32_t threshold);
    void LogPrintf(int32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void CloseLog();

    // ==== Fields ====

    // Service identity and status record (service/).
    char serviceName[kServiceNameSize] = {};
    bool runningAsService = true;
    Handle statusHandle = 0;
    ServiceStatus status;

    // Settings and the schedule texts (settings/).
    Settings settings;
    char KindName[4][kKindNameSize] = {};
    char DescFormat[3][kDescFormatSize] = {};
    char DayName[9][kDayNameSize] = {};

    // Scheduler state (scheduler/). Mode, prevMode and the counters belong to the loop thread;
    // tickTimerId and loopThreadId are shared with the control handler's thread.
    int32_t Mode = ModeStandby;
    int32_t prevMode = -1;
    uint32_t lapMinutes = 0;
    uint32_t extendMinutes = 0;
    uint32_t idleMinutes = 0;
    uint32_t holdMinutes = 0;
    std::atomic<uintptr_t> tickTimerId{0};
    std::atomic<uint32_t> loopThreadId{0};

    // Process probe (probes/): the id list, kept between calls so that a scan allocates only
    // when the machine has more processes than ever before.
    std::vector<uint32_t> processIds;

    // Host probe (probes/). echoSequence is process-wide: every probe of the process shares it.
    uintptr_t pingSocket = kInvalidSocket;
    uintptr_t pingSocket6 = kInvalidSocket;  // the ICMPv6 socket beside it
    bool hostPassAbandoned = false;          // the last CheckHosts was ended by a stop
    uint8_t echoRequest[kEchoBufferSize] = {};
    uint8_t echoReply[kEchoBufferSize] = {};
    static uint16_t echoSequence;

    // COM server module (service/): the ATL.DLL module record, its object map and type library.
    ComModule comModule = {};
    const ObjectMapEntry* objectMap = nullptr;
    Guid libraryId = {};

    // Diagnostic log (log/): the current log, owned here; its writes, opening and closing are
    // serialised by logLock.
    std::unique_ptr<LogFile> logFile;
    std::mutex logLock;
};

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
