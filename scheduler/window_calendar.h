// The shutdown window on the calendar: whether it is open at a step of the scheduler, and the
// windows to come. The scheduler's window test, the check command's list and the living status's
// next window all go through the same steps (WindowSteps), one a minute through the clock's own
// calendar, so that the windows listed are the ones the scheduler acts on, to the minute.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "settings/settings.h"

// Why no window ever opens; None when one can.
enum class WindowBar : uint8_t {
    None,
    DaysUnreadable,  // ShutdownDays cannot be read: no day is taken for the one meant
    NegativeRange,   // the start-up guard of a negative ShudownRange never passes
    NoDay,           // ShutdownDay outside -7 to 31 matches no date
};
WindowBar WindowBarOf(const Settings& s);

// True for a ShudownRange of 0 or of whole days (1440, 2880, ...): the window's end is its start,
// and the window is open all day.
bool IsAllDayRange(int32_t range);

// Whether the window is open at local time `t` on the clock alone, barred windows aside.
// With a weekday list (ShutdownDays) a window belongs to the day on which it opens: its minutes
// after midnight count for that night, whatever the next day is, and a window of whole days
// lasts from the start on a listed day to the start on the next day. With ShutdownDay the date
// of `t` itself must match and the time lie in InTimeRange(ShutdownTime, ShutdownEndTime).
bool WindowOpenOnClock(const Settings& s, const LocalTime& t);

// The scheduler's way through local time, a step at a time. A local time already lived through
// (the clock set back: the hour that the autumn's change shows twice, a time zone further west)
// opens no window until the clock has passed the latest time seen, and a window that was open
// when the clock went back stays closed for the rest of it that day: so a window opens once.
// A step back by more than two days is the clock being set, and the times ahead count as new.
class WindowSteps {
public:
    // Notes the local time of a step; true when the window is open at it.
    bool Step(const Settings& s, const LocalTime& t);
    // True while the steps show again local times already seen.
    bool Repeating() const { return repeating_; }

private:
    bool seen_ = false;         // a step has been seen
    int64_t latest_ = 0;        // the latest local minute seen, counted on the calendar
    bool repeating_ = false;    // the clock is showing again times already seen
    bool seenOpen_ = false;     // the window was open at the latest step not shown again
    bool straddling_ = false;   // the rest of a window open when the clock went back
    int64_t straddledDay_ = 0;  // the calendar day on which that window was open
};

// One window to come, as the scheduler's steps will find it.
struct WindowSpan {
    LocalTime from;        // the first step at which it is open (now, for the one open now)
    LocalTime until;       // the first step at which it is closed again
    bool openNow = false;  // it is open at the step of now
    bool endless = false;  // still open at the end of the search: `until` is not known
};

// How far ahead windows are searched for: a weekday's window comes within a week and one of a day
// of the month within two months (every month has the days 1 to 28, and a month of 31 days comes
// at most two months after another), so a window not met in three years never comes.
constexpr int kWindowSearchDays = 3 * 366;

// The windows to come from the clock's now, the one open now first, as `steps` (a copy of the
// scheduler's own, or a fresh one) would find them at steps a minute apart from now, through
// the clock's calendar. At most `count` are written, over at most `days` days; returns how many.
int NextWindows(const Settings& s, WindowSteps steps, Clock& clock, WindowSpan* out, int count,
                int days);

// The first step after now at which the scheduler in standby, `lapMinutes` steps after its start,
// finds the window open and passes its start-up guard; false when none comes within `days`.
// `minutesAhead`, when given, receives how many steps from now it falls.
bool NextActingStep(const Settings& s, WindowSteps steps, Clock& clock, uint32_t lapMinutes,
                    int days, LocalTime& at, int64_t* minutesAhead = nullptr);
