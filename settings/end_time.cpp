// The end of the shutdown window, derived from its start and its length in minutes.
#include "settings/settings.h"

// The minutes carry into the hour and the hour wraps at 24; division truncates toward zero and a
// remainder takes the dividend's sign, as in 32-bit signed arithmetic. The sums are made in 64
// bits so that an extreme range read unchecked from the file cannot overflow; every result lies
// within +-2399 and fits the field.
int32_t DeriveShutdownEndTime(int32_t shutdownTime, int32_t shudownRange) {
    const int64_t minutes = static_cast<int64_t>(shutdownTime % 100) + shudownRange;
    const int64_t hour = (shutdownTime / 100 + minutes / 60) % 24;
    return static_cast<int32_t>(hour * 100 + minutes % 60);
}
