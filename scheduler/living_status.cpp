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
// "Tonight's shutdown notice has ended: no new notice until HH:MM" (the working hours' start).
constexpr uint32_t kStatusNightHoldRow = 801;
constexpr uint32_t kStatusNoWindowRow = 304;
constexpr uint32_t kStatusNoticeRow = 509;
constexpr int kStatusFormatSize = 160;

}  // namespace

void ServiceModule::ComposeLivingStatus(char* text, size_t size) {
    char format[kStatusFormatSize];
    text[0] = '\0';
    switch (Mode) {
    case ModeStandby: {
        if (ComposeOpenWindowStatus(text, size)) return;  // inside the window: it and its end
        // The step at which the scheduler will act, found on its own way through local time.
        LocalTime at;
        if (!NextActingStep(settings, windowSteps, os.clock, lapMinutes, kWindowSearchDays, at)) {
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
        if (nightHold) {  // until the working hours begin, not for the range
            os.strings.LoadString(os.instance, kStatusNightHoldRow, format, sizeof format);
            std::snprintf(text, size, format, settings.StartTime / 100, settings.StartTime % 100);
            return;
        }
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
    AppendProcessBlindNote(text, sizeof text);  // a look for programs that could not be made
    AppendHostLookNote(text, sizeof text);  // a host probe that cannot look says so
    AppendLoadNote(text, sizeof text);      // traffic or processors that hold the machine up
    AppendLinkProbeNote(text, sizeof text);  // a client held up through the link layer
    AppendPortNote(text, sizeof text);      // a connection to a listed port, or no listing
    AppendSessionNote(text, sizeof text);   // a user's session that holds the machine up
    AddSettingsHoldToStatus(text, sizeof text);
    if (std::strcmp(text, livingStatus) == 0) return;
    std::memcpy(livingStatus, text, sizeof livingStatus);
    os.dispatcher.PublishStatus(livingStatus);
}
