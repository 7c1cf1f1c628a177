// Event-log messages: one informational entry per message under the service's name, or in a
// direct run one line on standard output.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "service/service_module.h"

namespace {

constexpr int kEventTextSize = 256;  // at most 255 characters of text and its NUL
constexpr uint16_t kEventLogWarning = 2;  // EVENTLOG_WARNING_TYPE

}  // namespace

void ServiceModule::WriteEventLog(const char* format, ...) {
    char text[kEventTextSize + 1];  // one byte more for the newline of a direct run
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, kEventTextSize, format, args);
    va_end(args);

    if (!runningAsService) {
        const size_t length = std::strlen(text);
        text[length] = '\n';
        text[length + 1] = '\0';
        os.console.WriteOut(text);
        return;
    }
    // A source lives for one message only; without one the message is dropped unreported.
    const Handle source = os.eventLog.RegisterSource(serviceName);
    if (source == 0) return;
    os.eventLog.Report(source, kEventLogInformationType, text);
    os.eventLog.Deregister(source);
}

void ServiceModule::WriteEventWarning(const char* text) {
    if (!runningAsService) {
        WriteEventLog("%s", text);
        return;
    }
    const Handle source = os.eventLog.RegisterSource(serviceName);
    if (source == 0) return;
    os.eventLog.Report(source, kEventLogWarning, text);
    os.eventLog.Deregister(source);
}
