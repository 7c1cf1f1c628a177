// The rehearsal's stand-ins.
#include "programs/rehearse/stand_ins.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "service/service_module.h"

namespace {

constexpr Handle kStdoutStream = 1;

bool SameKey(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

uint32_t CopyCut(const std::string& text, char* buffer, uint32_t size) {
    if (size == 0) return 0;
    const size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<uint32_t>(length);
}

}  // namespace

// ---- StdoutFiles ----
Handle StdoutFiles::OpenAppend(const char*) { return kStdoutStream; }
int64_t StdoutFiles::Tell(Handle) { return 0; }
int64_t StdoutFiles::FileSize(const char*) { return 0; }
size_t StdoutFiles::Write(Handle, const char* data, size_t length) { return std::fwrite(data, 1, length, stdout); }
void StdoutFiles::Flush(Handle) { std::fflush(stdout); }
void StdoutFiles::Close(Handle) { std::fflush(stdout); }
bool StdoutFiles::Remove(const char*) { return false; }
bool StdoutFiles::Rename(const char*, const char*) { return false; }

// ---- RehearsalProfile ----
int32_t RehearsalProfile::GetInt(const char* section, const char* key, int32_t defaultValue, const char*) {
    if (SameKey(key, "Logging")) return -1;  // every level
    return native_.GetInt(section, key, defaultValue, iniPath_.c_str());
}

uint32_t RehearsalProfile::GetString(const char* section, const char* key, const char* defaultValue,
                                     char* buffer, uint32_t size, const char*) {
    return native_.GetString(section, key, defaultValue, buffer, size, iniPath_.c_str());
}

// ---- EmptyRegistry ----
uint32_t EmptyRegistry::Open(RegKey&, RegRoot, const char*, uint32_t) { return kErrorFileNotFound; }
uint32_t EmptyRegistry::Open(RegKey&, const RegKey&, const char*, uint32_t) { return kErrorFileNotFound; }
uint32_t EmptyRegistry::Create(RegKey&, RegRoot, const char*, uint32_t) { return kErrorAccessDenied; }
uint32_t EmptyRegistry::QueryValue(const RegKey&, const char*, void*, uint32_t&) { return kErrorFileNotFound; }
uint32_t EmptyRegistry::SetString(const RegKey&, const char*, const char*, uint32_t) { return kErrorAccessDenied; }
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
    const char* request = native_.RequestName(flags);
    std::fprintf(stderr,
                 "vespera-rehearse: here the service would ask the system: %s (flags %u, reason %u);"
                 " nothing was asked\n",
                 request != nullptr ? request : "shut down", flags, reason);
    std::fflush(stderr);
    return 0;
}

const char* NotingPower::RequestName(uint32_t flags) { return native_.RequestName(flags); }

// ---- NoDispatcher ----
bool NoDispatcher::StartDispatcher(const char*, ServiceMainFunction) { return false; }
Handle NoDispatcher::RegisterHandler(const char*, ServiceHandlerFunction) { return 0; }
bool NoDispatcher::SetStatus(Handle, const ServiceStatus&) { return false; }
void NoDispatcher::PublishDescription(const char* description) {
    std::fprintf(stderr, "vespera-rehearse: schedule: %s\n", description);
    std::fflush(stderr);
}

// ---- ServiceRuntime ----
uint32_t ServiceRuntime::GetModuleFileName(char* buffer, uint32_t size) { return CopyCut(servicePath_, buffer, size); }
uint32_t ServiceRuntime::GetCurrentDirectory(char* buffer, uint32_t size) { return native_.GetCurrentDirectory(buffer, size); }
const char* ServiceRuntime::GetCommandLine() { return native_.GetCommandLine(); }
uint32_t ServiceRuntime::GetCurrentProcessId() { return native_.GetCurrentProcessId(); }
uint32_t ServiceRuntime::GetCurrentThreadId() { return native_.GetCurrentThreadId(); }
char ServiceRuntime::PathSeparator() { return native_.PathSeparator(); }

// ---- RehearsalMessages ----
int RehearsalMessages::GetMessage(ThreadMessage& message) {
    const int result = native_.GetMessage(message);
    if (result <= 0 || module_ == nullptr || message.message != kWmTimer) return result;
    const uintptr_t tick = module_->tickTimerId.load();
    if (tick == 0 || message.wParam != tick || stepsLeft_ == 0) return result;
    if (--stepsLeft_ == 0) native_.PostThreadMessage(module_->loopThreadId.load(), kWmQuit, 0, 0);
    return result;
}

void RehearsalMessages::DispatchMessage(const ThreadMessage& message) { native_.DispatchMessage(message); }

bool RehearsalMessages::PostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return native_.PostThreadMessage(threadId, message, wParam, lParam);
}

uintptr_t RehearsalMessages::SetTimer(uintptr_t eventId, uint32_t periodMs) {
    uint32_t real = (periodMs + speed_ / 2) / speed_;
    return native_.SetTimer(eventId, real == 0 ? 1 : real);
}

bool RehearsalMessages::KillTimer(uintptr_t timerId) { return native_.KillTimer(timerId); }
