// The living status: the scheduler's state in one line for the service manager (systemd's
// STATUS=, shown by `systemctl status`), composed after every step and sent only when it
// changes, so the service still wakes only for its ticks.
#include <cstdio>
#include <cstring>

#include "service/service_module.h"

namespace {

constexpr uint32_t kStatusWaitingRow = 300;
constexpr uint32_t kStatusExtendedRow = 301;
constexpr uint32_t kStatusShutdownRow = 302;
constexpr uint32_t kStatusHoldRow = 303;
constexpr uint32_t kStatusNoWindowRow = 304;
constexpr uint32_t kStatusNoticeRow = 509;
constexpr int kStatusFormatSize = 160;
// A window of a day of the month comes within a year: every month has the days 1 to 28 and
// January has 31.
constexpr int kDaysAhead = 400;

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && IsLeap(year)) return 29;
    return kDays[(month - 1) % 12];
}

void NextDay(LocalTime& date) {
    date.dayOfWeek = static_cast<uint16_t>((date.dayOfWeek + 1) % 7);
    if (++date.day <= DaysInMonth(date.year, date.month)) return;
    date.day = 1;
    if (++date.month <= 12) return;
    date.month = 1;
    ++date.year;
}

}  // namespace

bool NextShutdownWindow(const LocalTime& now, int32_t shutdownDay, int32_t shutdownTime,
                        LocalTime& at, WeekdaySet days) {
    if (now.month < 1 || now.month > 12) return false;
    if (days == 0 && (shutdownDay < -7 || shutdownDay > 31)) return false;
    LocalTime date = now;
    date.second = date.milliseconds = 0;
    // Today counts only while its window has not begun yet.
    if (now.hour * 100 + now.minute >= shutdownTime) NextDay(date);
    for (int i = 0; i < kDaysAhead; ++i, NextDay(date)) {
        if (!ShutdownDayMatches(date, shutdownDay, days)) continue;
        at = date;
        at.hour = static_cast<uint16_t>(shutdownTime / 100);
        at.minute = static_cast<uint16_t>(shutdownTime % 100);
        return true;
    }
    return false;
}

void ServiceModule::ComposeLivingStatus(char* text, size_t size) {
    char format[kStatusFormatSize];
    text[0] = '\0';
    switch (Mode) {
    case ModeStandby: {
        LocalTime now;
        LocalTime at;
        os.clock.GetLocalTime(now);
        if (!NextShutdownWindow(now, settings.ShutdownDay, settings.ShutdownTime, at,
                                settings.ShutdownDays)) {
            os.strings.LoadString(os.instance, kStatusNoWindowRow, text, static_cast<int>(size));
            return;
        }
        os.strings.LoadString(os.instance, kStatusWaitingRow, format, sizeof format);
        std::snprintf(text, size, format, KindText(settings.ShutdownKind), at.year, at.month,
                      at.day, DayName[2 + at.dayOfWeek % 7], at.hour, at.minute);
        return;
    }
    case ModeExtend:
        os.strings.LoadString(os.instance, kStatusExtendedRow, format, sizeof format);
        std::snprintf(text, size, format, idleMinutes, settings.WaitTime);
        return;
    case ModeShutdown:
        os.strings.LoadString(os.instance, kStatusShutdownRow, format, sizeof format);
        std::snprintf(text, size, format, KindText(settings.ShutdownKind));
        return;
    case ModeNotice:
        os.strings.LoadString(os.instance, kStatusNoticeRow, format, sizeof format);
        std::snprintf(text, size, format, noticeEndsAt / 100, noticeEndsAt % 100,
                      KindText(settings.ShutdownKind), os.power.CancelCommand());
        return;
    case ModeHold:
        os.strings.LoadString(os.instance, kStatusHoldRow, format, sizeof format);
        std::snprintf(text, size, format, holdMinutes,
                      static_cast<uint32_t>(settings.ShudownRange));
        return;
    default: return;
    }
}

void ServiceModule::PublishLivingStatus() {
    char text[kLivingStatusSize];
    ComposeLivingStatus(text, sizeof text);
    AddSettingsHoldToStatus(text, sizeof text);
    if (std::strcmp(text, livingStatus) == 0) return;
    std::memcpy(livingStatus, text, sizeof livingStatus);
    os.dispatcher.PublishStatus(livingStatus);
}
