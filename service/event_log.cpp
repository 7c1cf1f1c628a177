// Event-log messages: one informational entry per message under the service's name, or in a
// direct run one line on standard output.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "service/service_module.h"
#include "text/char_scan.h"

namespace {

constexpr int kEventTextSize = 256;  // at most 255 characters of text and its NUL

}  // namespace

void ServiceModule::WriteEventLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteEventLogV(kEventLogInformationType, format, args);
    va_end(args);
}

void ServiceModule::WriteEventWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteEventLogV(kEventLogWarningType, format, args);
    va_end(args);
}

void ServiceModule::WriteEventLogV(uint16_t type, const char* format, va_list args) {
    char text[kEventTextSize + 1];  // one byte more for the newline of a direct run
    // A text cut to the event's size keeps whole characters.
    if (std::vsnprintf(text, kEventTextSize, format, args) >= kEventTextSize)
        text[BytesOfWholeChars(os.text.Charset(), text)] = '\0';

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
    os.eventLog.Report(source, type, text);
    os.eventLog.Deregister(source);
}
