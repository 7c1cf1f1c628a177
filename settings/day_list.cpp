// Reading weekday lists: a small tokenizer over the narrow text. Every separator is ASCII or a
// whole multi-byte character, and no Shift-JIS trail byte is a ',' or a '-', so splitting at
// bytes never splits a character; a multi-byte mark matched across two characters leaves parts
// that are no day names, and the list is refused.
#include "settings/day_list.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/facts.h"
#include "text/ascii_case.h"

namespace {

// The ASCII marks and those of the platform's narrow charset, which the target backend states.
const char* const kListMarks[] = {",", VESPERA_DAY_LIST_MARKS};
const char* const kRangeMarks[] = {"-", VESPERA_DAY_RANGE_MARKS};

const char* const kEnglishNames[7] = {"sunday",   "monday", "tuesday", "wednesday",
                                      "thursday", "friday", "saturday"};

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool IsAscii(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The weekday of an English name: three letters or more of a day's full name, any case.
int EnglishDay(const std::string& token) {
    if (token.size() < 3) return -1;
    const std::string lower = LowerAscii(token);
    for (int day = 0; day < 7; ++day) {
        if (std::strncmp(kEnglishNames[day], lower.c_str(), lower.size()) == 0 &&
            lower.size() <= std::strlen(kEnglishNames[day]))
            return day;
    }
    return -1;
}

int JapaneseDay(const std::string& token, const JapaneseDayNames& names) {
    for (int day = 0; day < 7; ++day) {
        const std::string withYou = names.withYou[day];
        if (token == names.letter[day] || token == withYou || token == withYou + names.letter[0])
            return day;
    }
    return -1;
}

int DayOf(const std::string& raw, const JapaneseDayNames& names) {
    const std::string token = Trim(raw);
    if (token.empty()) return -1;
    return IsAscii(token) ? EnglishDay(token) : JapaneseDay(token, names);
}

// The parts of `text` between the occurrences of any of the marks.
template <size_t N>
std::vector<std::string> SplitAt(const std::string& text, const char* const (&marks)[N]) {
    std::vector<std::string> parts;
    size_t start = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t length = 0;
        for (const char* mark : marks) {
            if (text.compare(at, std::strlen(mark), mark) == 0) length = std::strlen(mark);
        }
        if (length == 0) {
            ++at;
            continue;
        }
        parts.push_back(text.substr(start, at - start));
        at += length;
        start = at;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The days of an item that is one of the description's words, or one-character names one after
// the other, each once ("土日"); false when it is neither.
bool WordOrLetters(const std::string& raw, const JapaneseDayNames& names, WeekdaySet& days) {
    const std::string item = Trim(raw);
    if (item.empty()) return false;
    if (names.workingDays != nullptr && item == names.workingDays) {
        days = static_cast<WeekdaySet>(days | kMondayToFriday);
        return true;
    }
    if (names.everyDay != nullptr && item == names.everyDay) {
        days = static_cast<WeekdaySet>(days | kEveryWeekday);
        return true;
    }
    WeekdaySet read = 0;
    size_t at = 0;
    int count = 0;
    while (at < item.size()) {
        int found = -1;
        for (int day = 0; day < 7 && found < 0; ++day) {
            const size_t length = std::strlen(names.letter[day]);
            if (length > 0 && item.compare(at, length, names.letter[day]) == 0) found = day;
        }
        if (found < 0 || (read & (1u << found)) != 0) return false;
        read = static_cast<WeekdaySet>(read | (1u << found));
        at += std::strlen(names.letter[found]);
        ++count;
    }
    if (count < 2) return false;
    days = static_cast<WeekdaySet>(days | read);
    return true;
}

// Adds one item, a day, a range of days or a word for several, to `days`.
bool AddItem(const std::string& item, const JapaneseDayNames& names, WeekdaySet& days) {
    const std::vector<std::string> ends = SplitAt(item, kRangeMarks);
    if (ends.size() == 1 && DayOf(item, names) < 0) return WordOrLetters(item, names, days);
    if (ends.size() > 2) return false;
    const int first = DayOf(ends.front(), names);
    const int last = DayOf(ends.back(), names);
    if (first < 0 || last < 0) return false;
    for (int day = first;; day = (day + 1) % 7) {
        days = static_cast<WeekdaySet>(days | (1u << day));
        if (day == last) break;
    }
    return true;
}

}  // namespace

bool ParseDayList(const char* text, const JapaneseDayNames& names, WeekdaySet& days) {
    days = 0;
    const std::string list = Trim(text != nullptr ? text : "");
    if (list.empty()) return true;
    WeekdaySet read = 0;
    for (const std::string& item : SplitAt(list, kListMarks)) {
        if (!AddItem(item, names, read)) return false;
    }
    days = read;
    return true;
}
