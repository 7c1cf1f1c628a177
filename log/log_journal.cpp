// The log's lines in the service manager's journal: every line the log is given, at its level,
// whatever the log file's threshold (which decides only the file), so that the journal is whole
// where the packaged settings keep the file off. The journal keeps the place in the source as
// fields of its own, so its message is the line's text without the source prefix and indent.
#include <cstdio>
#include <cstring>

#include "service/service_module.h"

namespace {

// The message after the "%-20s(%4d):" prefix of `source`, its indent passed over; the whole
// text when it does not begin with that prefix.
const char* AfterSourcePrefix(const LogSource* source, const char* text) {
    const char* body = text;
    if (source != nullptr && source->file != nullptr) {
        char prefix[kLogBufferSize];
        const int length =
            std::snprintf(prefix, sizeof prefix, "%-20s(%4d):", source->file, source->line);
        if (length > 0 && length < static_cast<int>(sizeof prefix) &&
            std::strncmp(text, prefix, static_cast<size_t>(length)) == 0)
            body = text + length;
    }
    while (*body == ' ') ++body;
    return body;
}

}  // namespace

void ServiceModule::SendToJournal(int32_t level, const LogSource* source, const char* message) {
    if (!runningAsService || level < DBG || level > ERR) return;
    char text[kLogBufferSize];
    std::snprintf(text, sizeof text, "%s", AfterSourcePrefix(source, message));
    size_t length = std::strlen(text);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
        text[--length] = '\0';
    JournalLine line;
    line.level = level;
    line.message = text;
    if (source != nullptr) {
        line.codeFile = source->file;
        line.codeLine = source->line > 0 ? static_cast<uint32_t>(source->line) : 0;
        line.codeFunction = source->function;
    }
    os.eventLog.WriteJournal(line);
}
