// The rehearsal's stand-ins.
#include "programs/rehearse/stand_ins.h"

#include <cstdio>
#include <cstring>

#include "service/service_module.h"
#include "settings/known_keys.h"

namespace {

// Write, Flush and Close ignore the handle they are given and work on stdout directly, so this
// number selects nothing.
constexpr Handle kStdoutStream = 1;

// Copies as many bytes as fit and ends them with a NUL. The result is the count copied, without
// the NUL: "abcdef" into a buffer of 4 gives "abc" and 3.
uint32_t CopyCut(const std::string& text, char* buffer, uint32_t size) {
    // Without this, size - 1 would wrap to 4294967295 and the copy would run past a buffer that
    // has no room even for the NUL.
    if (size == 0) return 0;
    const size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<uint32_t>(length);
}

}  // namespace

// ---- StdoutFiles ----
Handle StdoutFiles::OpenAppend(const char*, OpenRefusal& refusal, uint32_t& error) {
    refusal = OpenRefusal::None;
    error = 0;
    return kStdoutStream;
}
// Position and size stay 0 however much has been written, so no caller can see the log grow.
int64_t StdoutFiles::Tell(Handle) { return 0; }
int64_t StdoutFiles::FileSize(const char*) { return 0; }
size_t StdoutFiles::Write(Handle, const char* data, size_t length) {
    return std::fwrite(data, 1, length, stdout);
}
void StdoutFiles::Flush(Handle) { std::fflush(stdout); }
// Only flushes: stdout stays open, so a stream opened after this one can still write to it.
void StdoutFiles::Close(Handle) { std::fflush(stdout); }
bool StdoutFiles::Remove(const char*) { return false; }
bool StdoutFiles::Rename(const char*, const char*) { return false; }

// ---- RehearsalProfile ----
int32_t RehearsalProfile::GetInt(const char* section, const char* key, int32_t defaultValue,
                                 const char*) {
    return native_.GetInt(section, key, defaultValue, iniPath_.c_str());
}

uint32_t RehearsalProfile::GetString(const char* section, const char* key, const char* defaultValue,
                                     char* buffer, uint32_t size, const char*) {
    // Compares the key alone, whatever the section. With no metrics path given, the buffer gets an
    // empty text and the result is 0; defaultValue is not used for this key.
    if (EqualIgnoringCase(key, kMetricsFileKey)) return CopyCut(metricsPath_, buffer, size);
    return native_.GetString(section, key, defaultValue, buffer, size, iniPath_.c_str());
}

// ---- EmptyRegistry ----
uint32_t EmptyRegistry::Open(RegKey&, RegRoot, const char*, uint32_t) { return kErrorFileNotFound; }
uint32_t EmptyRegistry::Open(RegKey&, const RegKey&, const char*, uint32_t) {
    return kErrorFileNotFound;
}
// Creating and setting are refused as access denied, while opening, querying and deleting report
// that nothing was found.
uint32_t EmptyRegistry::Create(RegKey&, RegRoot, const char*, uint32_t) {
    return kErrorAccessDenied;
}
// Neither the data nor the size is written, so a caller has to look at the result before it uses
// either.
uint32_t EmptyRegistry::QueryValue(const RegKey&, const char*, void*, uint32_t&) {
    return kErrorFileNotFound;
}
uint32_t EmptyRegistry::SetString(const RegKey&, const char*, const char*, uint32_t) {
    return kErrorAccessDenied;
}
uint32_t EmptyRegistry::SetDword(const RegKey&, const char*, uint32_t) {
    return kErrorAccessDenied;
}
uint32_t EmptyRegistry::DeleteValue(const RegKey&, const char*) { return kErrorFileNotFound; }
uint32_t EmptyRegistry::DeleteKey(const RegKey&, const char*) { return kErrorFileNotFound; }
void EmptyRegistry::CloseKey(Handle) {}

// ---- SilentEventLog ----
Handle SilentEventLog::RegisterSource(const char*) { return 1; }
bool SilentEventLog::Report(Handle, uint16_t, const char*) { return true; }
void SilentEventLog::Deregister(Handle) {}

// ---- StderrConsole ----
void StderrConsole::WriteOut(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}
void StderrConsole::WriteErr(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

// ---- NotingPower ----
bool NotingPower::EnableShutdownPrivilege() { return true; }

uint32_t NotingPower::ExitWindows(uint32_t flags, uint32_t reason) {
    // The name can be null, and a null passed for %s is undefined behaviour, so the note below
    // falls back to a general wording.
    const char* request = native_.RequestName(flags);
    std::fprintf(
        stderr,
        "vespera-rehearse: here the service would ask the system: %s (flags %u, reason %u);"
        " nothing was asked\n",
        request != nullptr ? request : "shut down", flags, reason);
    std::fflush(stderr);
    return 0;
}

const char* NotingPower::RequestName(uint32_t flags) { return native_.RequestName(flags); }

// The minutes are cut, not rounded: 330 seconds are shown as 5 min. Setting announced_ makes
// QueryPendingShutdown answer Own until CancelShutdown clears it; ExitWindows and EndCountDown
// leave it as it is.
uint32_t NotingPower::ScheduleShutdown(uint32_t flags, uint32_t seconds, const char* message) {
    std::fprintf(stderr,
                 "vespera-rehearse: here the service would ask the system: %s in %u min (flags %u),"
                 " announcing: %s; nothing was asked\n",
                 native_.ScheduleName(), seconds / 60, flags, message);
    std::fflush(stderr);
    announced_ = true;
    return 0;
}

uint32_t NotingPower::CancelShutdown() {
    std::fprintf(stderr, "vespera-rehearse: here the service would cancel its shutdown (%s)\n",
                 native_.CancelCommand());
    std::fflush(stderr);
    announced_ = false;
    return 0;
}

uint32_t NotingPower::SetWakeAlarm(const LocalTime& at) {
    std::fprintf(stderr,
                 "vespera-rehearse: here the service would set the wake alarm for"
                 " %04d.%02d.%02d %02d:%02d; nothing was set\n",
                 at.year, at.month, at.day, at.hour, at.minute);
    std::fflush(stderr);
    return 0;
}

// ---- NoDispatcher ----
bool NoDispatcher::StartDispatcher(const char*, ServiceMainFunction) { return false; }
// Neither this handler nor the main function given to StartDispatcher is kept or called.
Handle NoDispatcher::RegisterHandler(const char*, ServiceHandlerFunction) { return 0; }
bool NoDispatcher::SetStatus(Handle, const ServiceStatus&) { return false; }
void NoDispatcher::PublishDescription(const char* description) {
    std::fprintf(stderr, "vespera-rehearse: schedule: %s\n", description);
    std::fflush(stderr);
}

// ---- ServiceRuntime ----
uint32_t ServiceRuntime::GetModuleFileName(char* buffer, uint32_t size) {
    if (size == 0) return 0;
    // Emptied before the length check, so that a path that does not fit leaves an empty text and
    // not the buffer's old content.
    buffer[0] = '\0';
    // The 1 is for the NUL: a path of 10 bytes needs a size of 11. Past this check CopyCut has
    // room for the whole path.
    if (servicePath_.size() + 1 > size) return 0;  // never a cut path
    return CopyCut(servicePath_, buffer, size);
}
uint32_t ServiceRuntime::LayoutSettingsFile(char* buffer, uint32_t size) {
    // Asked before the size is looked at, so the native runtime handles a size of 0 in its own
    // way.
    if (settingsPath_.empty()) return native_.LayoutSettingsFile(buffer, size);
    if (size == 0) return 0;
    buffer[0] = '\0';
    if (settingsPath_.size() + 1 > size) return 0;  // never a cut path
    return CopyCut(settingsPath_, buffer, size);
}
uint32_t ServiceRuntime::GetCurrentDirectory(char* buffer, uint32_t size) {
    return native_.GetCurrentDirectory(buffer, size);
}
const char* ServiceRuntime::GetCommandLine() { return native_.GetCommandLine(); }
uint32_t ServiceRuntime::GetArguments(const char** arguments, uint32_t capacity) {
    return native_.GetArguments(arguments, capacity);
}
uint32_t ServiceRuntime::GetCurrentProcessId() { return native_.GetCurrentProcessId(); }
uint32_t ServiceRuntime::GetCurrentThreadId() { return native_.GetCurrentThreadId(); }
char ServiceRuntime::PathSeparator() { return native_.PathSeparator(); }

// ---- RehearsalMessages ----
// Only the loop thread takes messages, so the step count and the clock's steps are its own.
int RehearsalMessages::GetMessage(ThreadMessage& message) {
    // Coming back for a message means the previous one has been handled. The step must end before
    // the native call, which may block, or the wait would count as part of it.
    clock_.EndStep();
    const int result = native_.GetMessage(message);
    if (result <= 0 || message.message != kWmTimer) return result;
    // Posted messages come before the timers' own, so while a posted tick waits, this is it.
    const bool posted = postedTicks_.load() > 0;
    // Counted off before the checks below, so that a posted tick they pass over is still taken
    // from the count. Otherwise a later timer tick would be mistaken for a posted one.
    if (posted) --postedTicks_;
    // module_ is null until Attach. The test for 0 keeps --stepsLeft_ from wrapping once the last
    // step is out; later ticks still reach the loop, but start no clock step.
    if (module_ == nullptr || !module_->IsRunningTick(message) || stepsLeft_ == 0) return result;
    if (posted) {
        clock_.BeginFollowingStep();
    } else {
        // Only timer ticks advance the minute, though posted ones use up steps too. With 3 steps,
        // the order timer, posted, timer gives minute 1, a following step, minute 2, and then the
        // stop request.
        clock_.BeginMinuteStep(++minuteSteps_);
    }
    // Requested before the last tick is returned, so the loop still receives that tick.
    if (--stepsLeft_ == 0) module_->RequestStop();
    return result;
}

void RehearsalMessages::DispatchMessage(const ThreadMessage& message) {
    native_.DispatchMessage(message);
}

bool RehearsalMessages::PostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wParam,
                                          intptr_t lParam) {
    if (message != kWmTimer) return native_.PostThreadMessage(threadId, message, wParam, lParam);
    // Counted before posting, because the loop thread may take the message before the post
    // returns; it would then find 0 and start a new minute. A failed post is taken back below.
    ++postedTicks_;
    if (native_.PostThreadMessage(threadId, message, wParam, lParam)) return true;
    --postedTicks_;
    return false;
}

uintptr_t RehearsalMessages::SetTimer(uintptr_t eventId, uint32_t periodMs) {
    // Rounds to the nearest millisecond: 1000 ms at speed 600 gives (1000 + 300) / 600 = 2. The
    // constructor turns a speed of 0 into 1, so the division is defined. A result of 0 is raised
    // to 1 in the call below.
    const uint32_t real = (periodMs + speed_ / 2) / speed_;
    return native_.SetTimer(eventId, real == 0 ? 1 : real);
}

bool RehearsalMessages::KillTimer(uintptr_t timerId) { return native_.KillTimer(timerId); }
