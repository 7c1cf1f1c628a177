// The line check: every section line and key line of the settings file that the reader does not
// take as its writer meant is named with its number and why. A line that may hide use (a key of
// [Settings] that is not read, a listed name that can never match) holds the service.
#include "settings/settings_lines.h"

#include <cstdio>
#include <cstring>

#include "service/service_module.h"
#include "settings/known_keys.h"
#include "settings/settings_problems.h"

namespace {

// Takes in the settings file line by line through SettingsLines::Line, then judges the kept lines
// in file order. CheckSettingsLines fills the list through ReadLines, finds out whether a
// [Settings] section exists at all, and walks the lines with the current section as its state,
// handing its findings to SettingsProblems. KeyLine and SlotLine search the same list, so they
// give 0 until it is filled. SettingsProblems keeps only the first held problem as the hold's
// reason, so the order of the checks decides which one that is.
constexpr uint32_t kBeforeRow = 600;
constexpr uint32_t kNoSectionRow = 601;
constexpr uint32_t kSecondSectionRow = 602;
constexpr uint32_t kOtherSectionRow = 603;
constexpr uint32_t kUnclosedRow = 604;
constexpr uint32_t kNoValueRow = 605;
constexpr uint32_t kNamelessRow = 606;
constexpr uint32_t kAgainRow = 607;
constexpr uint32_t kInvisibleRow = 608;
constexpr uint32_t kUndecodableRow = 609;
constexpr uint32_t kCutRow = 610;
constexpr uint32_t kNeverMatchesRow = 611;
// Its last argument is the text of one of the three reason rows that follow.
constexpr uint32_t kCommentReasonRow = 612;
constexpr uint32_t kListReasonRow = 613;
constexpr uint32_t kQuoteReasonRow = 614;
constexpr uint32_t kInvisibleSectionRow = 621;

const char* EncodingName(ProfileEncoding encoding) {
    switch (encoding) {
    case ProfileEncoding::Utf8:
    case ProfileEncoding::Utf8Marked: return "UTF-8";
    case ProfileEncoding::Utf16Le: return "UTF-16 LE";
    case ProfileEncoding::Utf16Be: return "UTF-16 BE";
    case ProfileEncoding::Legacy: return "the legacy code page (Shift-JIS)";
    }
    return "";
}

// A name that the reader would read in [Settings], or one a letter or two away from it.
bool LooksLikeSetting(const char* name) {
    if (IsKnownKey(name) || IsSlotName(name)) return true;
    char nearest[16];
    NearestKnownKey(name, nearest, sizeof nearest);
    return KeyDistance(name, nearest) <= 2;
}

// The row that says why a listed name can never match a program's or a client's name; 0 when
// nothing in it keeps it from matching.
uint32_t NeverMatchesReason(const std::string& value) {
    // The first reason found wins: a quoted value with a semicolon inside gets the comment reason,
    // not the quote reason.
    if (value.find(';') != std::string::npos) return kCommentReasonRow;
    if (value.find(',') != std::string::npos) return kListReasonRow;
    // front() and back() are undefined on an empty string, so an empty value has to leave before
    // them.
    if (value.empty()) return 0;
    const char first = value.front();
    const char last = value.back();
    if (first == '"' || first == '\'' || last == '"' || last == '\'') return kQuoteReasonRow;
    return 0;
}

}  // namespace

void SettingsLines::Line(const ProfileLine& line) {
    SettingsLine kept;
    kept.number = line.number;
    kept.kind = line.kind;
    kept.bracketed = line.bracketed;
    kept.invisible = line.invisible;
    kept.undecodable = line.undecodable;
    // One flag serves both cuts, so a line whose name and value were both cut is named once for
    // it.
    kept.cut = line.nameCut || line.valueCut;
    kept.name = line.name;
    kept.value = line.value;
    lines.push_back(std::move(kept));
}

uint32_t SettingsLines::KeyLine(const char* key) const {
    bool inFirst = false;
    bool seen = false;
    for (const SettingsLine& line : lines) {
        if (line.kind == ProfileLine::Section) {
            // Whatever its name, the next section header ends the search: a key that stands only
            // in a second [Settings] gives 0.
            if (inFirst) return 0;
            inFirst = !seen && EqualIgnoringCase(line.name.c_str(), kSettingsSection);
            seen = seen || inFirst;
            continue;
        }
        if (inFirst && EqualIgnoringCase(line.name.c_str(), key)) return line.number;
    }
    return 0;
}

uint32_t SettingsLines::SlotLine(const char* prefix, int index) const {
    char key[24];
    // Index 3 gives the prefix followed by 03. With two digits the buffer has room for a prefix of
    // 21 characters.
    std::snprintf(key, sizeof key, "%s%02d", prefix, index);
    return KeyLine(key);
}

void ServiceModule::CheckSettingsLines(SettingsLines& lines, SettingsProblems& problems) {
    os.profile.ReadLines(settings.IniPath, lines, lines.encoding);
    char format[kProblemSize];
    // Each call overwrites the one shared buffer, so a row's text must be used before the next is
    // loaded. The rows are printf formats known only at run time: the arguments at each call have
    // to fit the row by hand.
    const auto row = [&](uint32_t id) {
        os.strings.LoadString(os.instance, id, format, sizeof format);
        return static_cast<const char*>(format);
    };
    // Needs its own pass, because a key line above every header gets a different row depending on
    // whether [Settings] comes later.
    bool hasSettings = false;
    for (const SettingsLine& line : lines.lines) {
        hasSettings = hasSettings || (line.kind == ProfileLine::Section &&
                                      EqualIgnoringCase(line.name.c_str(), kSettingsSection));
    }

    enum class Where { Before, First, Second, Other };
    Where where = Where::Before;
    uint32_t firstAt = 0;
    const char* otherName = "";
    std::vector<const SettingsLine*> taken;  // the key lines of the first [Settings]
    for (const SettingsLine& line : lines.lines) {
        const uint32_t n = line.number;
        const char* name = line.name.c_str();
        if (line.kind == ProfileLine::Section) {
            const bool isSettings = EqualIgnoringCase(name, kSettingsSection);
            if (line.invisible) problems.HoldLine(row(kInvisibleSectionRow), n, name);
            if (isSettings && firstAt == 0) {
                where = Where::First;
                firstAt = n;
            } else {
                where = isSettings ? Where::Second : Where::Other;
                otherName = name;
            }
            continue;
        }
        // An unclosed header leaves the current section as it was, so the lines below it are still
        // judged under the section before.
        if (line.bracketed && line.kind == ProfileLine::NoValue) {
            problems.HoldLine(row(kUnclosedRow), n, name);
            continue;
        }
        // Only a line of the first [Settings] gets past this switch; the continues go on to the
        // next line of the file.
        switch (where) {
        case Where::Before:
            problems.HoldLine(row(hasSettings ? kBeforeRow : kNoSectionRow), n, name);
            continue;
        case Where::Second: problems.HoldLine(row(kSecondSectionRow), n, name, firstAt); continue;
        case Where::Other:
            if (LooksLikeSetting(name))
                problems.HoldLine(row(kOtherSectionRow), n, name, otherName);
            else
                problems.Say(row(kOtherSectionRow), n, name, otherName);
            continue;
        case Where::First: break;
        }
        // Comes before the search for repeats, so that two nameless lines are not reported as
        // repeats of each other.
        if (line.name.empty()) {
            problems.HoldLine(row(kNamelessRow), n);
            continue;
        }
        const SettingsLine* earlier = nullptr;
        for (const SettingsLine* t : taken) {
            if (EqualIgnoringCase(t->name.c_str(), name)) earlier = t;
        }
        if (earlier != nullptr) {
            problems.HoldLine(row(kAgainRow), n, name, earlier->number);
            continue;
        }
        // Added before the value is looked at: a key line without a value still claims its name,
        // and a later line giving that key counts as a repeat.
        taken.push_back(&line);
        if (line.kind == ProfileLine::NoValue) {
            problems.HoldLine(row(kNoValueRow), n, name);
            continue;
        }
        // These three checks do not exclude one another, so one line can yield several problems.
        if (line.invisible) problems.HoldLine(row(kInvisibleRow), n, name);
        if (line.undecodable)
            problems.HoldLine(row(kUndecodableRow), n, name, EncodingName(lines.encoding));
        if (line.cut) problems.HoldLine(row(kCutRow), n, name, static_cast<int>(kProfileKeep - 1));
        if (SlotWithin(name) == nullptr) continue;
        if (const uint32_t reason = NeverMatchesReason(line.value)) {
            // The reason needs a buffer of its own, since loading the main row overwrites the
            // shared one.
            char why[kProblemSize];
            os.strings.LoadString(os.instance, reason, why, sizeof why);
            problems.HoldLine(row(kNeverMatchesRow), n, name, line.value.c_str(), why);
        }
    }
}
