// The shutdown window on the calendar: the window test of one step, the scheduler's way through
// local time, and the walk over the steps to come that lists the windows.
#include "scheduler/window_calendar.h"

#include "scheduler/calendar_date.h"
#include "service/service_module.h"

namespace {

// A step back by more than this is the clock being set, not a time shown again: the times ahead
// are new ones. The widest step of a time zone's change, or of a change of zone, is a day.
constexpr int64_t kLongestRepeat = 2 * kMinutesPerDay;
// A window still open after this long is listed as open from then on.
constexpr int64_t kEndlessMinutes = 8 * kMinutesPerDay;
// On a day where no window can be open the walk leaps towards its end, stopping this far before
// midnight, so that neither a skipped nor a repeated hour can carry it into the next day.
constexpr int32_t kLeapMargin = 120;

bool Listed(WeekdaySet days, int weekday) {
    return weekday >= 0 && weekday < 7 && ((days >> weekday) & 1u) != 0;
}

// A weekday list's window belongs to the night it opens on.
bool WeekdayWindowOpen(const Settings& s, const LocalTime& t) {
    const int32_t now = t.hour * 100 + t.minute;
    const int32_t start = s.ShutdownTime;
    const int32_t end = s.ShutdownEndTime;
    const int today = t.dayOfWeek;
    const int yesterday = (today + 6) % 7;
    if (start < end) return Listed(s.ShutdownDays, today) && start <= now && now < end;
    // Past midnight, or whole days: from the start today, or the rest of yesterday's window.
    if (now >= start) return Listed(s.ShutdownDays, today);
    if (now < end || start == end) return Listed(s.ShutdownDays, yesterday);
    return false;
}

// Whether the window holds some time of day on some day: a walk over the calendar need not look
// for one that holds none (times that are no HHMM can make such a window).
bool HoldsATime(const Settings& s) {
    LocalTime t{};
    for (int weekday = 0; weekday < 7; ++weekday) {
        t.dayOfWeek = static_cast<uint16_t>(weekday);
        for (int minute = 0; minute < kMinutesPerDay; ++minute) {
            t.hour = static_cast<uint16_t>(minute / 60);
            t.minute = static_cast<uint16_t>(minute % 60);
            const bool open = s.ShutdownDays != 0
                                  ? WeekdayWindowOpen(s, t)
                                  : InTimeRange(t.hour * 100 + t.minute, s.ShutdownTime,
                                                s.ShutdownEndTime);
            if (open) return true;
        }
        if (s.ShutdownDays == 0) return false;  // the same on every day
    }
    return false;
}

// Whether a window can be open at some minute of the date of `t`.
bool DayMayBeOpen(const Settings& s, const LocalTime& t) {
    if (s.ShutdownDays != 0)
        return Listed(s.ShutdownDays, t.dayOfWeek) || Listed(s.ShutdownDays, (t.dayOfWeek + 6) % 7);
    return ShutdownDayMatches(t, s.ShutdownDay, 0);
}

// The scheduler's steps from the clock's now, a minute apart: step 0 is now.
class StepWalk {
public:
    StepWalk(const Settings& s, WindowSteps& steps, Clock& clock)
        : settings_(s), steps_(steps), clock_(clock), base_(clock.InstantNow()) {}

    // Takes the next step; true when the window is open at it. `at` is its local time.
    bool Next(LocalTime& at) {
        offset_ += advance_;
        clock_.LocalTimeOf(base_ + offset_ * 60, at);
        const bool open = steps_.Step(settings_, at);
        // On a day where no window can be open the steps up to the leap's end all find it
        // closed, and the last of them is the latest time the scheduler will have seen.
        const int32_t rest = kMinutesPerDay - (at.hour * 60 + at.minute);
        advance_ = !open && !DayMayBeOpen(settings_, at) && rest > kLeapMargin + 60
                       ? rest - kLeapMargin
                       : 1;
        return open;
    }
    int64_t Offset() const { return offset_; }
    int64_t Base() const { return base_; }

private:
    const Settings& settings_;
    WindowSteps& steps_;
    Clock& clock_;
    const int64_t base_;
    int64_t offset_ = -1;
    int64_t advance_ = 1;  // how far the next step lies
};

// The local time at which a window open at `instant` opened: the earliest of the minutes before
// it, back to it without a break, that the clock alone finds open; `instant` itself for a window
// open for longer than kEndlessMinutes.
LocalTime OpenedAt(const Settings& s, Clock& clock, int64_t instant) {
    LocalTime now;
    clock.LocalTimeOf(instant, now);
    LocalTime opened = now;
    for (int64_t back = 1; back <= kEndlessMinutes; ++back) {
        LocalTime earlier;
        clock.LocalTimeOf(instant - back * 60, earlier);
        if (!WindowOpenOnClock(s, earlier)) return opened;
        opened = earlier;
    }
    return now;  // open all the time: it has no start of its own
}

}  // namespace

WindowBar WindowBarOf(const Settings& s) {
    if (s.ShutdownDaysUnreadable) return WindowBar::DaysUnreadable;
    if (s.ShudownRange < 0) return WindowBar::NegativeRange;
    if (s.ShutdownDays == 0 && (s.ShutdownDay < -7 || s.ShutdownDay > 31)) return WindowBar::NoDay;
    return WindowBar::None;
}

bool IsAllDayRange(int32_t range) { return range >= 0 && range % kMinutesPerDay == 0; }

bool WindowOpenOnClock(const Settings& s, const LocalTime& t) {
    if (s.ShutdownDays != 0) return WeekdayWindowOpen(s, t);
    if (!ShutdownDayMatches(t, s.ShutdownDay, 0)) return false;
    return InTimeRange(t.hour * 100 + t.minute, s.ShutdownTime, s.ShutdownEndTime);
}

bool WindowSteps::Step(const Settings& s, const LocalTime& t) {
    const int64_t minute = CalendarMinute(t);
    const bool setBack = seen_ && latest_ - minute > kLongestRepeat;
    if (!seen_ || minute > latest_ || setBack) {
        if (setBack) straddling_ = false;
        latest_ = minute;
        repeating_ = false;
        seen_ = true;
    } else if (minute < latest_) {
        // A window open when the clock went back has opened already: the rest of it, after the
        // times shown again, is the same window.
        if (!repeating_ && seenOpen_) {
            straddling_ = true;
            straddledDay_ = latest_ / kMinutesPerDay;
        }
        repeating_ = true;
    }
    if (repeating_) return false;
    const bool open = WindowBarOf(s) == WindowBar::None && WindowOpenOnClock(s, t);
    if (!open || minute / kMinutesPerDay != straddledDay_) straddling_ = false;
    seenOpen_ = open;
    return open && !straddling_;
}

int NextWindows(const Settings& s, WindowSteps steps, Clock& clock, WindowSpan* out, int count,
                int days) {
    if (count <= 0 || WindowBarOf(s) != WindowBar::None || !HoldsATime(s)) return 0;
    StepWalk walk(s, steps, clock);
    const int64_t last = static_cast<int64_t>(days) * kMinutesPerDay;
    int written = 0;
    bool open = false;
    int64_t openedAt = 0;
    WindowSpan span;
    while (walk.Offset() < last) {
        LocalTime at;
        const bool openHere = walk.Next(at);
        if (openHere && !open) {
            span = WindowSpan{};
            span.from = at;
            span.openNow = walk.Offset() == 0;
            if (span.openNow) span.from = OpenedAt(s, clock, walk.Base());
            openedAt = walk.Offset();
            open = true;
        } else if (!openHere && open) {
            span.until = at;
            out[written++] = span;
            open = false;
            if (written == count) return written;
        }
        if (open && walk.Offset() - openedAt >= kEndlessMinutes) break;
    }
    if (open) {
        span.endless = true;
        out[written++] = span;
    }
    return written;
}

bool NextActingStep(const Settings& s, WindowSteps steps, Clock& clock, uint32_t lapMinutes,
                    int days, LocalTime& at, int64_t* minutesAhead) {
    if (WindowBarOf(s) != WindowBar::None || !HoldsATime(s)) return false;
    StepWalk walk(s, steps, clock);
    const int64_t last = static_cast<int64_t>(days) * kMinutesPerDay;
    const uint32_t guard = static_cast<uint32_t>(s.ShudownRange);
    while (walk.Offset() < last) {
        const bool open = walk.Next(at);
        const int64_t step = walk.Offset();
        if (step > 0 && open &&
            static_cast<uint64_t>(lapMinutes) + static_cast<uint64_t>(step) >= guard) {
            if (minutesAhead != nullptr) *minutesAhead = step;
            return true;
        }
    }
    return false;
}
