// The load readings and the span of a look: which reading a look measures from, what a failed or
// too recent reading does, and how interfaces that come, go or are reset add to the total.
#include <gtest/gtest.h>

#include <vector>

#include "probes/load_history.h"

namespace {

constexpr uint64_t kS = 1000;  // a second in milliseconds

// Adds a reading at `seconds` with one interface of `bytes` and processors at busy/total;
// `ok` false makes it a failed reading.
void Read(LoadHistory& h, uint64_t seconds, uint64_t bytes, bool ok = true) {
    const InterfaceBytes one{7, bytes};
    const ProcessorTimes times{bytes, bytes * 2};
    h.Add(seconds * kS, ok ? &one : nullptr, ok ? 1 : 0, ok ? &times : nullptr);
}

TEST(LoadHistory, ALookMeasuresFromTheRightReading) {
    struct Case {
        const char* what;
        std::vector<uint64_t> readings;  // seconds; bytes equal the second, so bytes = span
        int lookAt;                      // index of the reading marked as a look, -1 none
        uint64_t longest;                // seconds
        bool measured;
        uint64_t span;  // seconds
    };
    const Case cases[] = {
        {"no look yet: the newest reading a minute old", {0, 60, 120, 125}, -1, 360, true, 65},
        {"the look before, five minutes back", {60, 120, 180, 240, 300, 360}, 0, 360, true, 300},
        {"a look beyond the longest span: the last minute", {0, 60, 500, 560, 600}, 0, 360, true,
         100},
        {"a look seconds ago: the last minute still", {0, 60, 115, 120}, 2, 360, true, 60},
        {"only young readings: the oldest", {100, 110, 130}, -1, 360, true, 30},
        {"a span under a second tells nothing", {100}, -1, 360, false, 0},
    };
    for (const Case& c : cases) {
        LoadHistory h;
        for (size_t i = 0; i < c.readings.size(); ++i) {
            Read(h, c.readings[i], c.readings[i] * 10);
            if (static_cast<int>(i) == c.lookAt) h.MarkLook();
        }
        LoadSpan span;
        EXPECT_EQ(h.SpanOfLook(true, c.longest * kS, span), c.measured) << c.what;
        EXPECT_EQ(span.spanMs, c.span * kS) << c.what;
        if (c.measured) {
            EXPECT_EQ(span.bytes, c.span * 10) << c.what;
        }
    }
}

TEST(LoadHistory, FailedReadingsAreNoEndAndNoStart) {
    LoadHistory h;
    Read(h, 0, 0);
    Read(h, 60, 600, false);  // failed: the span passes over it
    Read(h, 70, 700);
    LoadSpan span;
    ASSERT_TRUE(h.SpanOfLook(true, 360 * kS, span));
    EXPECT_EQ(span.spanMs, 70 * kS);
    EXPECT_EQ(span.bytes, 700u);  // compared with the last reading that worked
    Read(h, 80, 800, false);
    EXPECT_FALSE(h.SpanOfLook(true, 360 * kS, span));  // the look's own reading failed
    EXPECT_FALSE(h.SpanOfLook(false, 360 * kS, span));
}

TEST(LoadHistory, InterfacesThatComeGoOrResetAddOnlyTheirOwnBytes) {
    LoadHistory h;
    const InterfaceBytes first[] = {{1, 1000}, {2, 5000}, {3, 900000}};
    // Interface 1 grew by 500; 2 was reset and counts 300 since; 3 went; 4 came with a total
    // of its own that belongs to no span.
    const InterfaceBytes second[] = {{1, 1500}, {2, 300}, {4, 777777}};
    const InterfaceBytes third[] = {{1, 1600}, {2, 400}, {4, 777877}};
    h.Add(0, first, 3, nullptr);
    h.Add(60 * kS, second, 3, nullptr);
    h.Add(120 * kS, third, 3, nullptr);
    LoadSpan span;
    ASSERT_TRUE(h.SpanOfLook(true, 360 * kS, span));
    EXPECT_EQ(span.bytes, 100u + 100u + 100u);  // the last minute
    h.MarkLook();
    EXPECT_EQ(h.At(0).trafficBytes, 500u + 300u + 300u);
}

TEST(LoadHistory, ProcessorTimesThatGoBackMeasureNothing) {
    LoadHistory h;
    const ProcessorTimes before{5000, 10000};
    const ProcessorTimes after{100, 200};  // the counters started again
    h.Add(0, nullptr, 0, &before);
    h.Add(60 * kS, nullptr, 0, &after);
    LoadSpan span;
    EXPECT_FALSE(h.SpanOfLook(false, 360 * kS, span));
}

TEST(LoadHistory, TheOldestReadingsMakeRoomForNewOnes) {
    LoadHistory h;
    for (int i = 0; i < kLoadReadings + 10; ++i) Read(h, static_cast<uint64_t>(i) * 30, i);
    EXPECT_EQ(h.count(), kLoadReadings);
    EXPECT_EQ(h.At(0).realMs, static_cast<uint64_t>(kLoadReadings + 9) * 30 * kS);
    EXPECT_EQ(h.At(kLoadReadings - 1).realMs, 10u * 30 * kS);
}

}  // namespace
