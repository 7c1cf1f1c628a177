// Reading weekday lists: a small tokenizer over the narrow text. Every separator is ASCII or a
// whole multi-byte character, and no Shift-JIS trail byte is a ',' or a '-', so splitting at
// bytes never splits a character.
#include "settings/day_list.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/narrow_text.h"

namespace {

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

std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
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

// The parts of `text` between the occurrences of either separator.
std::vector<std::string> SplitAt(const std::string& text, const char* first, const char* second) {
    std::vector<std::string> parts;
    size_t start = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t length = 0;
        for (const char* mark : {first, second}) {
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

// Adds one item, a day or a range of days, to `days`.
bool AddItem(const std::string& item, const JapaneseDayNames& names, WeekdaySet& days) {
    const std::vector<std::string> ends = SplitAt(item, "-", VESPERA_TILDE);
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
    for (const std::string& item : SplitAt(list, ",", VESPERA_IDEOGRAPHIC_COMMA)) {
        if (!AddItem(item, names, read)) return false;
    }
    days = read;
    return true;
}
