// The weekday lists of ShutdownDays: "Mon-Fri", "Mon,Wed,Fri", "月-金", "月,水,金", read into a
// set of weekdays.
#pragma once

#include <cstdint>

// Bit d of a weekday set stands for weekday d, 0 Sunday to 6 Saturday.
using WeekdaySet = uint8_t;
constexpr WeekdaySet kMondayToFriday = 0x3E;
constexpr WeekdaySet kEveryWeekday = 0x7F;

// The Japanese names the list may use, in the platform's narrow charset, Sunday first: the
// one-character names ("日" ... "土") and the names with "曜" ("日曜" ... "土曜"). A name is also
// accepted with "日" after its "曜" form ("月曜日"). The two words of the schedule's description,
// "平日" (Monday to Friday) and "毎日" (every day), are read as the days they name; either may be
// null.
struct JapaneseDayNames {
    const char* letter[7];
    const char* withYou[7];
    const char* workingDays = nullptr;
    const char* everyDay = nullptr;
};

// Reads `text` into `days`: items separated by ',', "、", the full-width "，" or "・", each a day,
// a range of two days or a word of the description. A range is joined by '-' or by one of the
// marks Japanese text writes between two days: "～", "〜", "－", "−", "ー", "‐"; it runs forward
// and may wrap past Saturday ("Fri-Mon"). A day is an English name of three letters or more, any
// case ("mon", "Monday"), or a Japanese name; one-character Japanese names may also follow each
// other without a separator, each once ("土日", "月水金", as the description writes them). Blanks
// around items and names are passed over. An empty or blank text gives the empty set. False,
// with `days` left at 0, when any part of the text is not a day, an item is empty ("Mon,,Tue")
// or a range has more than two ends: such a list is not guessed at.
bool ParseDayList(const char* text, const JapaneseDayNames& names, WeekdaySet& days);
