// Loading the schedule texts: rows 101 to 116 and 500 to 507 in order, each into its own entry,
// every text whole.
#include <gtest/gtest.h>

#include <cstring>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

struct Entry {
    uint32_t row;
    // Reads the loaded entry back from a module. The lambdas capture nothing, so they convert to
    // this plain function pointer, and one table can cover members of different array sizes.
    const char* (*text)(const ServiceModule&);
    int size;
};

// The order matters: the i-th entry is compared with the i-th request the module makes, so a row
// added to the loading must be added here at the same place. The rows jump from 116 to 500.
const Entry kEntries[] = {
    {101, [](const ServiceModule& m) -> const char* { return m.KindName[0]; }, kKindNameSize},
    {102, [](const ServiceModule& m) -> const char* { return m.KindName[1]; }, kKindNameSize},
    {103, [](const ServiceModule& m) -> const char* { return m.KindName[2]; }, kKindNameSize},
    {104, [](const ServiceModule& m) -> const char* { return m.KindName[3]; }, kKindNameSize},
    {105, [](const ServiceModule& m) -> const char* { return m.DescFormat[0]; }, kDescFormatSize},
    {106, [](const ServiceModule& m) -> const char* { return m.DescFormat[1]; }, kDescFormatSize},
    {107, [](const ServiceModule& m) -> const char* { return m.DescFormat[2]; }, kDescFormatSize},
    {108, [](const ServiceModule& m) -> const char* { return m.DayName[0]; }, kDayNameSize},
    {109, [](const ServiceModule& m) -> const char* { return m.DayName[1]; }, kDayNameSize},
    {110, [](const ServiceModule& m) -> const char* { return m.DayName[2]; }, kDayNameSize},
    {111, [](const ServiceModule& m) -> const char* { return m.DayName[3]; }, kDayNameSize},
    {112, [](const ServiceModule& m) -> const char* { return m.DayName[4]; }, kDayNameSize},
    {113, [](const ServiceModule& m) -> const char* { return m.DayName[5]; }, kDayNameSize},
    {114, [](const ServiceModule& m) -> const char* { return m.DayName[6]; }, kDayNameSize},
    {115, [](const ServiceModule& m) -> const char* { return m.DayName[7]; }, kDayNameSize},
    {116, [](const ServiceModule& m) -> const char* { return m.DayName[8]; }, kDayNameSize},
    {500, [](const ServiceModule& m) -> const char* { return m.WorkingDaysName; }, kDayNameSize},
    {501, [](const ServiceModule& m) -> const char* { return m.DayLetter[0]; }, kDayLetterSize},
    {502, [](const ServiceModule& m) -> const char* { return m.DayLetter[1]; }, kDayLetterSize},
    {503, [](const ServiceModule& m) -> const char* { return m.DayLetter[2]; }, kDayLetterSize},
    {504, [](const ServiceModule& m) -> const char* { return m.DayLetter[3]; }, kDayLetterSize},
    {505, [](const ServiceModule& m) -> const char* { return m.DayLetter[4]; }, kDayLetterSize},
    {506, [](const ServiceModule& m) -> const char* { return m.DayLetter[5]; }, kDayLetterSize},
    {507, [](const ServiceModule& m) -> const char* { return m.DayLetter[6]; }, kDayLetterSize},
};

}  // namespace

TEST(ScheduleTexts, LoadsEachRowInOrderIntoItsEntryWhole) {
    FakePlatform fake;
    ServiceModule module(fake.os);
    // Any instance other than the default would do; 7 is looked for again in each recorded
    // request, which shows that the argument is passed on.
    module.LoadScheduleTexts(/*instance=*/7);

    const size_t count = sizeof kEntries / sizeof kEntries[0];
    // An assertion that ends the test, because the loop below indexes the requests by the table's
    // count and would read past their end if fewer had been made.
    ASSERT_EQ(fake.strings.requests.size(), count);
    for (size_t i = 0; i < count; ++i) {
        const Entry& e = kEntries[i];
        SCOPED_TRACE(e.row);
        EXPECT_EQ(fake.strings.requests[i].id, e.row);
        EXPECT_EQ(fake.strings.requests[i].instance, 7u);
        // The size requested must be the one the table names for the entry, since that bounds how
        // much text can be written into it.
        EXPECT_EQ(fake.strings.requests[i].size, e.size);
        // UTF-8 takes three bytes for a Japanese character: the entry must still hold it all.
        EXPECT_LT(std::strlen(FakeStrings::Row(e.row)), static_cast<size_t>(e.size));
        // Compared with the fake's full row, so a text cut short or put into a neighbouring entry
        // fails here.
        EXPECT_STREQ(e.text(module), FakeStrings::Row(e.row));
    }
}

// One row is missing from the kinds and one from the day names. Their neighbours must still hold
// their own texts: row 110 stays in DayName[2] and does not move up into the gap that row 109
// leaves.
TEST(ScheduleTexts, AMissingRowLeavesAnEmptyEntry) {
    FakePlatform fake;
    // Set before the load, since the module asks for its rows during LoadScheduleTexts.
    fake.strings.missing = {102, 109};
    ServiceModule module(fake.os);
    module.LoadScheduleTexts(1);
    EXPECT_STREQ(module.KindName[1], "");
    EXPECT_STREQ(module.DayName[1], "");
    EXPECT_STREQ(module.KindName[0], FakeStrings::Row(101));
    EXPECT_STREQ(module.DayName[2], FakeStrings::Row(110));
}
