// The metrics file's text: each figure lands on its own series, every family has its HELP and
// TYPE lines before its series, every cause of the enum has a label, and a buffer too small
// gives no text at all rather than a part.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "service/service_module.h"

namespace {

// Composes the metrics text from a set of figures and checks it line by line. Text turns the
// figures into a string, Lines splits it, and HasLine looks for one exact line; the table's rows
// go through all three. The family test walks the lines in order and carries the last announced
// name from one to the next. The size test also calls the composer directly, because it has to
// choose the buffer's size. Figures are built afresh inside the tests, so nothing passes from one
// test to another.
std::string Text(const MetricsFigures& figures, const char* version = "1.4.3.0") {
    char out[kMetricsTextSize];
    const size_t length = ComposeMetricsText(figures, version, out, sizeof out);
    // The returned length decides what is kept, so an answer of 0 gives an empty string whatever
    // the buffer holds.
    return std::string(out, length);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Compares whole lines: a search for "vespera_settings_problems 4" must not be satisfied by a line
// that ends in 42.
bool HasLine(const std::string& text, const std::string& line) {
    for (const std::string& l : Lines(text))
        if (l == line) return true;
    return false;
}

struct Row {
    const char* what;
    std::function<void(MetricsFigures&)> set;
    std::vector<std::string> lines;  // each must be in the text
};

// A row sets only the fields it is about and the others keep their defaults. Units are converted
// on the way out: 7 idle minutes become 420 seconds, and 1205 ms become 1.205 with the fraction
// padded to three digits, so 7 ms is 0.007. The largest WaitTime, 4294967295 minutes, times 60 is
// 257698037700, which no longer fits 32 bits, so the product has to be made in a wider type.
const std::vector<Row> kRows = {
    {"every mode its own series",
     [](MetricsFigures& f) { f.mode = ModeExtend; },
     {"vespera_mode{mode=\"standby\"} 0", "vespera_mode{mode=\"extend\"} 1",
      "vespera_mode{mode=\"shutdown\"} 0", "vespera_mode{mode=\"hold\"} 0",
      "vespera_mode{mode=\"notice\"} 0"}},
    {"notice", [](MetricsFigures& f) { f.mode = ModeNotice; }, {"vespera_mode{mode=\"notice\"} 1"}},
    {"hold", [](MetricsFigures& f) { f.mode = ModeHold; }, {"vespera_mode{mode=\"hold\"} 1"}},
    {"next window",
     [](MetricsFigures& f) { f.nextWindowAt = 1798063800; },
     {"vespera_next_window_start_timestamp_seconds 1798063800"}},
    {"idle minutes in seconds",
     [](MetricsFigures& f) { f.idleMinutes = 7; },
     {"vespera_idle_seconds 420"}},
    {"the largest WaitTime",
     [](MetricsFigures& f) { f.waitTime = UINT32_MAX; },
     {"vespera_wait_time_seconds 257698037700"}},
    {"a restart asked",
     [](MetricsFigures& f) {
         f.lastRequestAt = 1797977400;
         // The reboot flag makes this a restart; the power-off series must stay at 0.
         f.lastRequestFlags = kEwxShutdown | kEwxReboot;
     },
     {"vespera_last_shutdown_request_timestamp_seconds 1797977400",
      "vespera_last_shutdown_request_kind{kind=\"restart\"} 1",
      "vespera_last_shutdown_request_kind{kind=\"poweroff\"} 0"}},
    {"a forced power off asked",
     [](MetricsFigures& f) {
         // The smallest nonzero time already counts as a request. With the time left at 0, as in
         // the row after this one, the flags alone set no kind.
         f.lastRequestAt = 1;
         // Force moves the request to a kind of its own: force_poweroff is 1 and plain poweroff
         // stays 0.
         f.lastRequestFlags = kEwxShutdown | kEwxPowerOff | kEwxForce;
     },
     {"vespera_last_shutdown_request_kind{kind=\"force_poweroff\"} 1",
      "vespera_last_shutdown_request_kind{kind=\"poweroff\"} 0",
      "vespera_last_shutdown_request_kind{kind=\"force_restart\"} 0"}},
    {"no request yet: no kind",
     [](MetricsFigures& f) { f.lastRequestFlags = kEwxShutdown | kEwxPowerOff; },
     {"vespera_last_shutdown_request_timestamp_seconds 0",
      "vespera_last_shutdown_request_kind{kind=\"poweroff\"} 0"}},
    {"postponements by cause",
     [](MetricsFigures& f) {
         f.postponements[static_cast<int>(UseCause::Program)] = 3;
         // The largest 64-bit count must come out with its 20 digits exact, which a signed or
         // floating-point conversion would spoil.
         f.postponements[static_cast<int>(UseCause::Cpu)] = 18446744073709551615ull;
     },
     {"vespera_postponements_total{cause=\"program\"} 3",
      "vespera_postponements_total{cause=\"lock\"} 0",
      "vespera_postponements_total{cause=\"cpu\"} 18446744073709551615"}},
    {"requests and failures",
     [](MetricsFigures& f) {
         f.requests = 5;
         // Differs from the requests above, so that two swapped series would be noticed.
         f.requestsFailed = 2;
     },
     {"vespera_shutdown_requests_total 5", "vespera_shutdown_requests_failed_total 2"}},
    {"settings",
     [](MetricsFigures& f) {
         f.settingsProblems = 4;
         f.settingsHold = true;
     },
     {"vespera_settings_problems 4", "vespera_settings_hold 1"}},
    {"step duration in seconds",
     [](MetricsFigures& f) { f.lastStepMs = 1205; },
     {"vespera_last_step_duration_seconds 1.205"}},
    {"a short step",
     [](MetricsFigures& f) { f.lastStepMs = 7; },
     {"vespera_last_step_duration_seconds 0.007"}},
    {"build", [](MetricsFigures&) {}, {"vespera_build_info{version=\"1.4.3.0\"} 1"}},
};

TEST(MetricsText, EachFigureOnItsSeries) {
    for (const Row& row : kRows) {
        // Fresh figures for each row, so that no value set by an earlier row can satisfy a later
        // one.
        MetricsFigures figures;
        row.set(figures);
        const std::string text = Text(figures);
        for (const std::string& line : row.lines)
            EXPECT_TRUE(HasLine(text, line)) << row.what << ": no line " << line << "\n" << text;
    }
}

// Every sample's family was announced by HELP and TYPE just before its first sample, and each
// family is listed by ForEachMetricName, in the text's order.
TEST(MetricsText, EveryFamilyHasHelpAndTypeBeforeItsSamples) {
    std::vector<std::string> names;
    // The callback captures nothing; it reaches the vector through the context pointer.
    ForEachMetricName(
        [](const char* name, void* context) {
            static_cast<std::vector<std::string>*>(context)->push_back(name);
        },
        &names);
    std::vector<std::string> announced;
    std::string help, type;
    for (const std::string& line : Lines(Text(MetricsFigures{}))) {
        if (line.rfind("# HELP ", 0) == 0) {
            // The prefix is 7 characters long and the name runs to the next space: in "# HELP
            // vespera_mode ..." that space is at 19, so 12 characters are taken.
            help = line.substr(7, line.find(' ', 7) - 7);
            continue;
        }
        if (line.rfind("# TYPE ", 0) == 0) {
            type = line.substr(7, line.find(' ', 7) - 7);
            // A TYPE line must name the family of the latest HELP line.
            EXPECT_EQ(type, help) << line;
            announced.push_back(type);
            continue;
        }
        // A sample's name ends at its label brace or, without labels, at the space before the
        // value.
        const std::string name = line.substr(0, line.find_first_of("{ "));
        EXPECT_EQ(name, type) << "sample outside its family: " << line;
    }
    // Equal vectors mean the same families in the same order, so a family added to one side alone
    // fails here.
    EXPECT_EQ(announced, names);
    // A name doubled both in the text and in the list would pass the comparison above; the set
    // drops the repeat and shows it.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

TEST(MetricsText, EveryCauseOfTheEnumHasItsOwnLabel) {
    std::set<std::string> labels;
    EXPECT_EQ(UseCauseLabel(UseCause::None), nullptr);
    const std::string text = Text(MetricsFigures{});
    // Starts at 1 because None, checked above, has no label.
    for (int i = 1; i < kUseCauseCount; ++i) {
        const char* label = UseCauseLabel(static_cast<UseCause>(i));
        // Stops the test at a null label, from which no string may be built below.
        ASSERT_NE(label, nullptr) << i;
        labels.insert(label);
        EXPECT_TRUE(
            HasLine(text, std::string("vespera_postponements_total{cause=\"") + label + "\"} 0"))
            << label;
    }
    // Two causes that share a label would leave the set smaller than the number of causes without
    // None.
    EXPECT_EQ(labels.size(), static_cast<size_t>(kUseCauseCount - 1));
}

// At every size below the whole text's the answer is 0: never a text cut off part way.
TEST(MetricsText, TooSmallABufferGivesNoText) {
    MetricsFigures figures;
    figures.mode = ModeExtend;
    const std::string whole = Text(figures);
    ASSERT_GT(whole.size(), 0u);
    // One byte more than the text, for its terminator: the smallest buffer that must succeed.
    std::vector<char> out(whole.size() + 1);
    EXPECT_EQ(ComposeMetricsText(figures, "1.4.3.0", out.data(), out.size()), whole.size());
    // Includes the size equal to the text's length, where the characters would fit but the
    // terminator would not.
    for (size_t size = 0; size <= whole.size(); ++size)
        ASSERT_EQ(ComposeMetricsText(figures, "1.4.3.0", out.data(), size), 0u) << size;
}

}  // namespace
