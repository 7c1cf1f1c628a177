// The metrics file's text. Every family has its HELP and TYPE lines; a family with labels writes
// one series per label value, so that a query sees every mode, cause and kind, also at 0.
#include "scheduler/metrics_text.h"

#include <cstdarg>
#include <cstdio>

#include "service/service_module.h"

namespace {

// Ties a scheduler mode to the value its series carries in the mode label.
struct ModeLabel {
    int32_t mode;
    const char* label;
};
// PutScheduler writes one series per row and sets 1 only on the row equal to the current mode. A
// mode without a row here would leave every series at 0.
constexpr ModeLabel kModeLabels[] = {{ModeStandby, "standby"},
                                     {ModeExtend, "extend"},
                                     {ModeShutdown, "shutdown"},
                                     {ModeHold, "hold"},
                                     {ModeNotice, "notice"}};

struct KindLabel {
    uint32_t flags;  // the request's flags without kEwxShutdown
    const char* label;
};
// PutRequests compares the whole flag word with each row, so restart does not also match a forced
// restart. Flags that equal no row leave every kind at 0.
constexpr KindLabel kKindLabels[] = {{kEwxReboot, "restart"},
                                     {kEwxPowerOff, "poweroff"},
                                     {kEwxReboot | kEwxForce, "force_restart"},
                                     {kEwxPowerOff | kEwxForce, "force_poweroff"}};

// The families, in the text's order.
constexpr const char* kMode = "vespera_mode";
constexpr const char* kNextWindow = "vespera_next_window_start_timestamp_seconds";
constexpr const char* kIdle = "vespera_idle_seconds";
constexpr const char* kWait = "vespera_wait_time_seconds";
constexpr const char* kLastRequest = "vespera_last_shutdown_request_timestamp_seconds";
constexpr const char* kLastKind = "vespera_last_shutdown_request_kind";
constexpr const char* kPostponements = "vespera_postponements_total";
constexpr const char* kRequests = "vespera_shutdown_requests_total";
constexpr const char* kFailed = "vespera_shutdown_requests_failed_total";
constexpr const char* kProblems = "vespera_settings_problems";
constexpr const char* kHold = "vespera_settings_hold";
constexpr const char* kStep = "vespera_last_step_duration_seconds";
constexpr const char* kBuild = "vespera_build_info";
// Kept by hand in the order in which the Put functions below write the families. A new family
// needs its name here as well, or ForEachMetricName passes it over.
constexpr const char* kNames[] = {kMode,     kNextWindow,    kIdle,     kWait,   kLastRequest,
                                  kLastKind, kPostponements, kRequests, kFailed, kProblems,
                                  kHold,     kStep,          kBuild};

// Appends to a fixed buffer and remembers whether anything was cut.
class TextOut {
public:
    TextOut(char* out, size_t size) : out_(out), size_(size) {
        if (size_ > 0) out_[0] = '\0';
    }
    // The format attribute counts the hidden this pointer as argument 1, hence 2 and 3.
    __attribute__((format(printf, 2, 3))) void Put(const char* format, ...) {
        // After a cut nothing more goes in: used_ has not moved, so a shorter line could still fit
        // and the text would lack a line unnoticed.
        if (cut_) return;
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(out_ + used_, size_ - used_, format, args);
        va_end(args);
        // vsnprintf returns the length without the terminator, so an equal length is already a
        // cut: with 10 bytes left, 9 characters fit and 10 do not. The negative test comes first,
        // as the cast would turn an error into a huge size.
        if (n < 0 || static_cast<size_t>(n) >= size_ - used_) {
            cut_ = true;
            return;
        }
        // Now used_ stands on the terminator, which the next Put overwrites, and stays below
        // size_, so the subtraction above cannot wrap.
        used_ += static_cast<size_t>(n);
    }
    // Must come before the family's series. The help goes out unescaped, so it has to be a single
    // line without backslashes.
    void Family(const char* name, const char* type, const char* help) {
        Put("# HELP %s %s\n# TYPE %s %s\n", name, help, name, type);
    }
    // After a cut the buffer still holds the beginning of the text; only the 0 tells the caller
    // not to use it.
    size_t Length() const { return cut_ || size_ == 0 ? 0 : used_; }

private:
    char* out_;
    size_t size_;
    size_t used_ = 0;
    bool cut_ = false;
};

// int64_t is long on some platforms and long long on others; the cast makes %lld right on both.
long long Signed(int64_t value) { return static_cast<long long>(value); }
unsigned long long Unsigned(uint64_t value) { return static_cast<unsigned long long>(value); }

void PutScheduler(TextOut& text, const MetricsFigures& f) {
    text.Family(kMode, "gauge", "The scheduler's mode: 1 for the current one.");
    for (const ModeLabel& m : kModeLabels)
        text.Put("%s{mode=\"%s\"} %d\n", kMode, m.label, f.mode == m.mode ? 1 : 0);
    text.Family(kNextWindow, "gauge",
                "When the next shutdown window's first acting step falls, as a Unix time; 0 when "
                "none comes.");
    text.Put("%s %lld\n", kNextWindow, Signed(f.nextWindowAt));
    text.Family(kIdle, "gauge", "How long the extension has found the machine unused.");
    // Widened before the multiplication: in 32 bits the seconds would wrap from 71,582,789 minutes
    // on.
    text.Put("%s %llu\n", kIdle, Unsigned(uint64_t{f.idleMinutes} * 60));
    text.Family(kWait, "gauge", "WaitTime: how long the machine stays unused before a shutdown.");
    text.Put("%s %llu\n", kWait, Unsigned(uint64_t{f.waitTime} * 60));
}

void PutRequests(TextOut& text, const MetricsFigures& f) {
    text.Family(kLastRequest, "gauge",
                "When the service last asked the system to shut down, as a Unix time; 0 when it "
                "has not.");
    text.Put("%s %lld\n", kLastRequest, Signed(f.lastRequestAt));
    text.Family(kLastKind, "gauge", "The kind of the last shutdown request: 1 for its kind.");
    // The table's rows leave out kEwxShutdown, so it is masked off before the comparison. The test
    // of lastRequestAt below keeps every kind at 0 until a first request.
    const uint32_t kind = f.lastRequestFlags & ~kEwxShutdown;
    for (const KindLabel& k : kKindLabels)
        text.Put("%s{kind=\"%s\"} %d\n", kLastKind, k.label,
                 f.lastRequestAt != 0 && kind == k.flags ? 1 : 0);
    text.Family(kPostponements, "counter",
                "Looks at the shutdown's time that found the machine in use, by what found it.");
    // Starts at 1 to skip None, whose label is nullptr and must not reach %s. Each cause below
    // kUseCauseCount therefore needs a label in UseCauseLabel.
    for (int i = 1; i < kUseCauseCount; ++i)
        text.Put("%s{cause=\"%s\"} %llu\n", kPostponements, UseCauseLabel(static_cast<UseCause>(i)),
                 Unsigned(f.postponements[i]));
    text.Family(kRequests, "counter", "Shutdown requests the service made.");
    text.Put("%s %llu\n", kRequests, Unsigned(f.requests));
    text.Family(kFailed, "counter", "Shutdown requests that the system refused or that failed.");
    text.Put("%s %llu\n", kFailed, Unsigned(f.requestsFailed));
}

void PutService(TextOut& text, const MetricsFigures& f, const char* version) {
    text.Family(kProblems, "gauge", "Problems the settings check found in the settings file.");
    text.Put("%s %d\n", kProblems, f.settingsProblems);
    text.Family(kHold, "gauge",
                "1 while a settings problem that may hide use holds the machine on.");
    text.Put("%s %d\n", kHold, f.settingsHold ? 1 : 0);
    text.Family(kStep, "gauge", "How long the scheduler's last step took.");
    // Seconds from whole milliseconds: 1234 gives 1.234 and 50 gives 0.050, where the padding
    // keeps it from reading 0.50. Integers also avoid the decimal comma that %f writes under some
    // locales.
    text.Put("%s %u.%03u\n", kStep, f.lastStepMs / 1000, f.lastStepMs % 1000);
    text.Family(kBuild, "gauge", "The service's version, as a label; always 1.");
    // The version enters the label unescaped, so it must hold no quote, backslash or line break.
    text.Put("%s{version=\"%s\"} 1\n", kBuild, version);
}

}  // namespace

const char* UseCauseLabel(UseCause cause) {
    switch (cause) {
    case UseCause::None: return nullptr;
    case UseCause::Program: return "program";
    case UseCause::Lock: return "lock";
    case UseCause::Client: return "client";
    case UseCause::Port: return "port";
    case UseCause::Session: return "session";
    case UseCause::Traffic: return "traffic";
    case UseCause::Cpu: return "cpu";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return nullptr;
}

size_t ComposeMetricsText(const MetricsFigures& figures, const char* version, char* out,
                          size_t size) {
    // All three parts share this one writer, so a cut in any of them makes the final length 0.
    TextOut text(out, size);
    PutScheduler(text, figures);
    PutRequests(text, figures);
    PutService(text, figures, version);
    return text.Length();
}

void ForEachMetricName(void (*visit)(const char* name, void* context), void* context) {
    // The names are string constants, so a visitor may keep the pointers after the call.
    for (const char* name : kNames) visit(name, context);
}
