// The rehearsal's stand-ins for the facilities that would leave a trace on the machine: they
// wrap the native facilities where the rehearsal reads from the system, and replace them where
// the service would write to it. Log lines go to standard output, notes to standard error.
#pragma once

#include <atomic>
#include <string>

#include "platform/platform.h"
#include "programs/rehearse/rehearsal_clock.h"

class ServiceModule;

// The log's stream is standard output; there is no file to rotate. A whole file (the metrics
// file that --metrics names) is the native platform's own.
class StdoutFiles : public Files {
public:
    explicit StdoutFiles(Files& native) : native_(native) {}
    Handle OpenAppend(const char* path, OpenRefusal& refusal, uint32_t& error) override;
    int64_t Tell(Handle stream) override;
    int64_t FileSize(const char* path) override;
    size_t Write(Handle stream, const char* data, size_t length) override;
    void Flush(Handle stream) override;
    void Close(Handle stream) override;
    bool Remove(const char* path) override;
    bool Rename(const char* from, const char* to) override;
    bool WritableByOthers(const char*) override { return false; }  // a rehearsal asks nothing
    uint32_t ReplaceWhole(const char* path, const char* data, size_t length) override {
        return native_.ReplaceWhole(path, data, length);
    }
    uint32_t CanCreateIn(const char* directory) override { return native_.CanCreateIn(directory); }

private:
    Files& native_;
};

// Reads the chosen settings file whatever path is asked for. The metrics file is the one the
// rehearsal's option names, or none: the settings' own belongs to the service, whose figures a
// rehearsal must not overwrite.
class RehearsalProfile : public Profile {
public:
    RehearsalProfile(Profile& native, std::string iniPath, std::string metricsPath = "")
        : native_(native), iniPath_(std::move(iniPath)), metricsPath_(std::move(metricsPath)) {}
    int32_t GetInt(const char* section, const char* key, int32_t defaultValue,
                   const char* path) override;
    uint32_t GetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                       uint32_t size, const char* path) override;
    uint32_t FileStatus(const char*) override { return native_.FileStatus(iniPath_.c_str()); }
    bool HasSection(const char* section, const char*) override {
        return native_.HasSection(section, iniPath_.c_str());
    }
    bool HasKey(const char* section, const char* key, const char*) override {
        return native_.HasKey(section, key, iniPath_.c_str());
    }
    uint32_t GetKeyNames(const char* section, char* buffer, uint32_t size, const char*) override {
        return native_.GetKeyNames(section, buffer, size, iniPath_.c_str());
    }
    uint32_t ReadLines(const char*, ProfileLineSink& sink, ProfileEncoding& encoding) override {
        return native_.ReadLines(iniPath_.c_str(), sink, encoding);
    }

private:
    Profile& native_;
    std::string iniPath_;
    std::string metricsPath_;
};

// A registry with no keys: nothing is read from it and nothing is written.
class EmptyRegistry : public Registry {
public:
    uint32_t Open(RegKey& out, RegRoot root, const char* subkey, uint32_t access) override;
    uint32_t Open(RegKey& out, const RegKey& parent, const char* subkey, uint32_t access) override;
    uint32_t Create(RegKey& out, RegRoot root, const char* subkey, uint32_t access) override;
    uint32_t QueryValue(const RegKey& key, const char* name, void* data, uint32_t& size) override;
    uint32_t SetString(const RegKey& key, const char* name, const char* text,
                       uint32_t length) override;
    uint32_t SetDword(const RegKey& key, const char* name, uint32_t value) override;
    uint32_t DeleteValue(const RegKey& key, const char* name) override;
    uint32_t DeleteKey(const RegKey& parent, const char* subkey) override;
    void CloseKey(Handle key) override;
};

// Event-log entries and journal lines are dropped: the log's lines are on standard output.
class SilentEventLog : public EventLog {
public:
    Handle RegisterSource(const char* source) override;
    bool Report(Handle source, uint16_t type, const char* text) override;
    void Deregister(Handle source) override;
    void WriteJournal(const JournalLine&) override {}
    uint32_t InstallSource(const char*) override { return 0; }
    uint32_t RemoveSource(const char*) override { return 0; }
};

// Everything the service would print goes to standard error, so that standard output is the log.
// A rehearsal ends after its steps; a stop signal ends it at once, as it touches nothing.
class StderrConsole : public Console {
public:
    void WriteOut(const char* text) override;
    void WriteErr(const char* text) override;
    void CatchStopRequests(void (*)()) override {}
    void StopRequestsServed() override {}
};

// The shutdown request becomes a note on standard error of what would have been asked; the
// shutdown locks are the system's own.
class NotingPower : public Power {
public:
    explicit NotingPower(Power& native) : native_(native) {}
    bool EnableShutdownPrivilege() override;
    uint32_t ExitWindows(uint32_t flags, uint32_t reason) override;
    const char* RequestName(uint32_t flags) override;
    // The notice and the wake alarm are noted the same way; the notice stays pending until its
    // end, as nobody can cancel it.
    uint32_t ScheduleShutdown(uint32_t flags, uint32_t seconds, const char* message) override;
    uint32_t CancelShutdown() override;
    uint32_t EndCountDown() override { return 0; }
    PendingShutdown QueryPendingShutdown() override {
        return announced_ ? PendingShutdown::Own : PendingShutdown::None;
    }
    const char* CancelCommand() override { return native_.CancelCommand(); }
    const char* ScheduleName() override { return native_.ScheduleName(); }
    bool CanWakeFromPowerOff() override { return native_.CanWakeFromPowerOff(); }
    uint32_t SetWakeAlarm(const LocalTime& at) override;
    // Shutdown locks are only read: the rehearsal asks for them as the service does.
    LockQuery QueryShutdownLock(ShutdownLock& lock) override {
        return native_.QueryShutdownLock(lock);
    }
    // The notes are written at once; a lock question in progress runs to its own time limit.
    void Interrupt() override {}

private:
    Power& native_;
    bool announced_ = false;  // noted as announced, and not noted as cancelled since
};

// No service manager is met; the schedule description is shown as a note.
class NoDispatcher : public ServiceDispatcher {
public:
    bool StartDispatcher(const char* serviceName, ServiceMainFunction serviceMain) override;
    Handle RegisterHandler(const char* serviceName, ServiceHandlerFunction handler) override;
    bool SetStatus(Handle statusHandle, const ServiceStatus& status) override;
    void PublishDescription(const char* description) override;
    // No service manager shows the status, keeps a watchdog or watches a reload: nothing is sent.
    void PublishStatus(const char*) override {}
    void ReportAlive(uint32_t) override {}
    void ReportReloading(bool) override {}
};

// The native runtime, but the executable is the service's, beside this program.
class ServiceRuntime : public Runtime {
public:
    // `settingsPath`: the settings file the rehearsal was told to read (--ini), or empty for the
    // service's own.
    ServiceRuntime(Runtime& native, std::string servicePath, std::string settingsPath = "")
        : native_(native),
          servicePath_(std::move(servicePath)),
          settingsPath_(std::move(settingsPath)) {}
    uint32_t GetModuleFileName(char* buffer, uint32_t size) override;
    uint32_t GetCurrentDirectory(char* buffer, uint32_t size) override;
    const char* GetCommandLine() override;
    uint32_t GetArguments(const char** arguments, uint32_t capacity) override;
    uint32_t GetCurrentProcessId() override;
    uint32_t GetCurrentThreadId() override;
    char PathSeparator() override;
    // Its own path is the service's, which GetModuleFileName gives whole or not at all.
    bool OwnPathInCharset() override { return true; }
    // A rehearsal touches neither the log nor the power: it runs beside the service.
    bool HoldInstanceLock() override { return true; }
    bool InstanceLockHeldElsewhere() override { return true; }
    // The service's layout is the rehearsal's: the same settings file by default, else the one
    // given, so that every line and problem that names the file names the one that is read.
    uint32_t LayoutSettingsFile(char* buffer, uint32_t size) override;
    uint32_t LayoutLogDirectory(char* buffer, uint32_t size) override {
        return native_.LayoutLogDirectory(buffer, size);
    }

private:
    Runtime& native_;
    std::string servicePath_;
    std::string settingsPath_;
};

// The native queue, with the rehearsal's steps on it: a timer's period is divided by the speed,
// so that the steps follow each other that much faster in real time, and every step the loop is
// handed is told to the rehearsal clock. A tick of the running timer is the next minute's step;
// a tick that the scheduler posted to itself (the shutdown step that follows a decision at once)
// goes on at the local time where the step before it ended. The clock's time stands still from
// each return to the queue until the next step. Once the last of `steps` steps has been handed
// out, the stop request follows it, so the run ends through its normal tear-down.
class RehearsalMessages : public Messages {
public:
    RehearsalMessages(Messages& native, RehearsalClock& clock, uint32_t speed, uint32_t steps)
        : native_(native), clock_(clock), speed_(speed == 0 ? 1 : speed), stepsLeft_(steps) {}
    void Attach(ServiceModule& module) { module_ = &module; }

    int GetMessage(ThreadMessage& message) override;
    void DispatchMessage(const ThreadMessage& message) override;
    bool PostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) override;
    uintptr_t SetTimer(uintptr_t eventId, uint32_t periodMs) override;
    bool KillTimer(uintptr_t timerId) override;
    void OpenQueue() override { native_.OpenQueue(); }

private:
    Messages& native_;
    RehearsalClock& clock_;
    uint32_t speed_;
    uint32_t stepsLeft_;
    uint64_t minuteSteps_ = 0;              // the running timer's ticks handed out so far
    std::atomic<uint32_t> postedTicks_{0};  // timer messages posted and not yet taken
    ServiceModule* module_ = nullptr;
};
