// Weekday lists: ranges and lists in English and Japanese, any case, and what is not a list.
#include <gtest/gtest.h>

#include "settings/day_list.h"

namespace {

const JapaneseDayNames kNames = {
    {"日", "月", "火", "水", "木", "金", "土"},
    {"日曜", "月曜", "火曜", "水曜", "木曜", "金曜", "土曜"},
    "平日",
    "毎日",
};

constexpr WeekdaySet Days(std::initializer_list<int> days) {
    WeekdaySet set = 0;
    for (int day : days) set = static_cast<WeekdaySet>(set | (1u << day));
    return set;
}

struct Case {
    const char* text;
    bool readable;
    WeekdaySet days;
};

const Case kCases[] = {
    {"Mon-Fri", true, kMondayToFriday},
    {"mon-fri", true, kMondayToFriday},
    {"MONDAY - FRIDAY", true, kMondayToFriday},
    {"Mon,Wed,Fri", true, Days({1, 3, 5})},
    {" tue , thurs ,sat ", true, Days({2, 4, 6})},
    {"Sun", true, Days({0})},
    {"Fri-Mon", true, Days({5, 6, 0, 1})},  // a range wraps past Saturday
    {"Sat-Sat", true, Days({6})},
    {"Mon-Wed,Fri", true, Days({1, 2, 3, 5})},
    {"Mon,Mon", true, Days({1})},
    {"Sun-Sat", true, kEveryWeekday},
    {"月-金", true, kMondayToFriday},
    {"月,水,金", true, Days({1, 3, 5})},
    {"月、水、金", true, Days({1, 3, 5})},
    {"月曜～金曜", true, kMondayToFriday},
    {"月曜日-金曜日", true, kMondayToFriday},
    {"土,日", true, Days({6, 0})},
    {"Mon-金", true, kMondayToFriday},  // the two languages may be mixed
    // The marks Japanese text writes between and around days.
    {"月〜金", true, kMondayToFriday},  // the wave dash
    {"月曜〜金曜", true, kMondayToFriday},
    {"月－金", true, kMondayToFriday},      // the full-width hyphen
    {"月−金", true, kMondayToFriday},       // the minus sign
    {"月ー金", true, kMondayToFriday},      // the long-vowel mark
    {"月‐金", true, kMondayToFriday},       // the hyphen
    {"月，水，金", true, Days({1, 3, 5})},  // the full-width comma
    {"月・水・金", true, Days({1, 3, 5})},  // the middle dot
    {"Mon，Wed", true, Days({1, 3})},
    // The description's own words and letters, read back as the days they name.
    {"平日", true, kMondayToFriday},
    {"毎日", true, kEveryWeekday},
    {"土日", true, Days({6, 0})},
    {"月水金", true, Days({1, 3, 5})},
    {"平日,土", true, Days({1, 2, 3, 4, 5, 6})},
    {"", true, 0},
    {"   ", true, 0},
    // Not a list of days: the set stays empty.
    {"Mo-Fr", false, 0},     // fewer than three letters
    {"Mon-Fir", false, 0},   // a typo
    {"Mondays", false, 0},   // more than the name
    {"Mon,,Fri", false, 0},  // an empty item
    {"Mon,", false, 0},
    {"Mon-Wed-Fri", false, 0},
    {"-Fri", false, 0},
    {"1-5", false, 0},
    {"月曜日日", false, 0},
    {"土土", false, 0},  // a letter twice: not a guess at what was meant
    {"月〜", false, 0},
    {"〜金", false, 0},
    {"月〜水〜金", false, 0},
    {"Mon,,Tue", false, 0},
    {"，", false, 0},
    {"月 水", false, 0},
    {"Mon;Fri", false, 0},
};

}  // namespace

TEST(DayList, ReadsRangesAndListsInBothLanguagesAndRejectsTheRest) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        WeekdaySet days = 0xFF;
        EXPECT_EQ(ParseDayList(c.text, kNames, days), c.readable);
        EXPECT_EQ(days, c.days);
    }
}
