// The machine's load as use: network traffic above TrafficKBps, or processors busier than
// CpuPercent, on average since the look before (over a minute at least, CheckCycle minutes at
// most). The counters are read at every scheduler step and at every look, so that the first look
// of a night has a recent reading to measure from. A look that cannot measure (the counters
// cannot be read, or no reading is old enough yet) counts as use.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "service/service_module.h"

namespace {

constexpr uint32_t kTrafficNoteRow = 1060;
constexpr uint32_t kCpuNoteRow = 1061;
constexpr uint32_t kLoadBlindNoteRow = 1062;
constexpr int kNoteFormatSize = 160;

uint64_t LongestSpanMs(uint32_t checkCycle) {
    const uint64_t minutes = uint64_t{checkCycle == 0 ? 1 : checkCycle} + 1;
    const uint64_t ms = minutes * 60 * 1000;
    return ms > kMaxLoadSpanMs ? kMaxLoadSpanMs : ms;
}

}  // namespace

bool ServiceModule::LoadProbeOn() const {
    return settings.TrafficKBps != kLoadKeyOff || settings.CpuPercent != kLoadKeyOff;
}

void ServiceModule::SampleLoad() {
    if (!LoadProbeOn()) return;
    LoadCounters& counters = os.loadCounters;
    InterfaceBytes interfaces[kLoadInterfaces];
    uint32_t count = 0;
    ProcessorTimes times;
    const bool traffic = settings.TrafficKBps != kLoadKeyOff &&
                         counters.ReadInterfaces(interfaces, kLoadInterfaces, count);
    if (settings.TrafficKBps != kLoadKeyOff && !traffic) NoteLoadBlind(counters.LastError());
    const bool cpu = settings.CpuPercent != kLoadKeyOff && counters.ReadProcessorTimes(times);
    if (settings.CpuPercent != kLoadKeyOff && !cpu) NoteLoadBlind(counters.LastError());
    loadHistory.Add(counters.RealMs(), traffic ? interfaces : nullptr, count,
                    cpu ? &times : nullptr);
}

void ServiceModule::NoteLoadBlind(uint32_t error) {
    loadBlindError = error;
    if (loadBlindWarned) return;
    VLOG(WRN, "     Warning --- the load counters cannot be read (error %u): counted as in use\n",
         error);
    loadBlindWarned = true;
}

UseCause ServiceModule::CheckLoad() {
    loadSeen = LoadSeen::None;
    if (!LoadProbeOn()) return UseCause::None;
    SampleLoad();  // the look's own reading ends its span
    const uint64_t longest = LongestSpanMs(settings.CheckCycle);
    UseCause found = UseCause::None;
    LoadSpan span;
    if (settings.TrafficKBps != kLoadKeyOff) {
        if (!loadHistory.SpanOfLook(true, longest, span)) {
            VLOG_STEP(LOG, "[Traffic] not measured (no reading to compare with): in use!\n");
            loadSeen = LoadSeen::Blind;
            found = UseCause::Traffic;
        } else {
            // kB a second, a kB being 1000 bytes, rounded down.
            lastTrafficKBps = span.bytes / span.spanMs;
            const uint64_t seconds = span.spanMs / 1000;
            // More than TrafficKBps, exactly: bytes over the span against the limit's bytes.
            if (span.bytes > static_cast<uint64_t>(settings.TrafficKBps) * span.spanMs) {
                VLOG_STEP(LOG, "[Traffic] %" PRIu64 " kB/s over %" PRIu64 " s (TrafficKBps=%d): in use!\n",
                          lastTrafficKBps, seconds, settings.TrafficKBps);
                loadSeen = LoadSeen::Traffic;
                found = UseCause::Traffic;
            } else {
                VLOG_STEP(DBG, "[Traffic] %" PRIu64 " kB/s over %" PRIu64 " s (TrafficKBps=%d)\n",
                          lastTrafficKBps, seconds, settings.TrafficKBps);
            }
        }
    }
    if (found == UseCause::None && settings.CpuPercent != kLoadKeyOff) {
        if (!loadHistory.SpanOfLook(false, longest, span) || span.total == 0) {
            VLOG_STEP(LOG, "[CPU] not measured (no reading to compare with): in use!\n");
            loadSeen = LoadSeen::Blind;
            found = UseCause::Cpu;
        } else {
            // Whole percent, rounded down: busy more than CpuPercent means at least one more.
            lastCpuPercent = static_cast<uint32_t>(span.busy * 100 / span.total);
            const uint64_t seconds = span.spanMs / 1000;
            if (span.busy * 100 > span.total * static_cast<uint64_t>(settings.CpuPercent)) {
                VLOG_STEP(LOG, "[CPU] %u%% busy over %" PRIu64 " s (CpuPercent=%d): in use!\n",
                          lastCpuPercent, seconds, settings.CpuPercent);
                loadSeen = LoadSeen::Cpu;
                found = UseCause::Cpu;
            } else {
                VLOG_STEP(DBG, "[CPU] %u%% busy over %" PRIu64 " s (CpuPercent=%d)\n",
                          lastCpuPercent, seconds, settings.CpuPercent);
            }
        }
    }
    loadHistory.MarkLook();
    return found;
}

bool ServiceModule::ComposeLoadNote(char* text, size_t size) {
    if (size != 0) text[0] = '\0';
    if (loadSeen == LoadSeen::None || size == 0) return false;
    char format[kNoteFormatSize];
    switch (loadSeen) {
    case LoadSeen::Traffic:
        os.strings.LoadString(os.instance, kTrafficNoteRow, format, sizeof format);
        std::snprintf(text, size, format, static_cast<unsigned long long>(lastTrafficKBps));
        break;
    case LoadSeen::Cpu:
        os.strings.LoadString(os.instance, kCpuNoteRow, format, sizeof format);
        std::snprintf(text, size, format, lastCpuPercent);
        break;
    default:
        os.strings.LoadString(os.instance, kLoadBlindNoteRow, text, static_cast<int>(size));
        break;
    }
    return true;
}

void ServiceModule::AppendLoadNote(char* text, size_t size) {
    // The note tells what held the machine up at the last look, so only while it is held up.
    if (Mode != ModeExtend) return;
    char note[kLivingStatusSize];
    if (!ComposeLoadNote(note, sizeof note)) return;
    const size_t used = std::strlen(text);
    if (used + 1 < size) std::snprintf(text + used, size - used, "%s%s", used ? "／" : "", note);
}
