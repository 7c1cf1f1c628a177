// Loading the schedule texts: the kinds, the description formats and the day names, each row cut
// to its entry by the string table's own rule.
#include "service/service_module.h"

namespace {

constexpr uint32_t kFirstKindRow = 101;     // 101 to 104: restart ... forced power off
constexpr uint32_t kFirstFormatRow = 105;   // 105 to 107: one format per trigger mode
constexpr uint32_t kFirstDayNameRow = 108;  // 108 every day, 109 day of month, 110 to 116 weekdays
constexpr uint32_t kWorkingDaysRow = 500;   // Monday to Friday
constexpr uint32_t kFirstDayLetterRow = 501;  // 501 to 507: Sunday to Saturday, one character

}  // namespace

void ServiceModule::LoadScheduleTexts(Handle instance) {
    for (uint32_t i = 0; i < 4; ++i)
        os.strings.LoadString(instance, kFirstKindRow + i, KindName[i], kKindNameSize);
    for (uint32_t i = 0; i < 3; ++i)
        os.strings.LoadString(instance, kFirstFormatRow + i, DescFormat[i], kDescFormatSize);
    for (uint32_t i = 0; i < 9; ++i)
        os.strings.LoadString(instance, kFirstDayNameRow + i, DayName[i], kDayNameSize);
    os.strings.LoadString(instance, kWorkingDaysRow, WorkingDaysName, kDayNameSize);
    for (uint32_t i = 0; i < 7; ++i)
        os.strings.LoadString(instance, kFirstDayLetterRow + i, DayLetter[i], kDayLetterSize);
}

const char* ServiceModule::KindText(int32_t kind) const {
    const bool known = kind >= KindRestart && kind <= KindForcePowerOff;
    return KindName[(known ? kind : KindPowerOff) - 1];  // a kind outside the table powers off
}
