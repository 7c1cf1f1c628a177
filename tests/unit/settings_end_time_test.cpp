// The end of the shutdown window: start plus range, minutes carried, hours wrapped at 24.
#include <gtest/gtest.h>

#include "settings/settings.h"

TEST(ShutdownEndTime, DerivesEveryWorkedValue) {
    struct Case {
        int32_t shutdownTime;
        int32_t shudownRange;
        int32_t shutdownEndTime;
    };
    const Case cases[] = {
        {0, 3, 3},        {2200, 3, 2203}, {2359, 3, 2},       {2330, 90, 100}, {2300, 60, 0},
        {1230, 60, 1330}, {2300, 0, 2300}, {2300, 1440, 2300}, {1275, 3, 1318},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeriveShutdownEndTime(c.shutdownTime, c.shudownRange), c.shutdownEndTime)
            << c.shutdownTime << " + " << c.shudownRange;
    }
}

// Values stored unchecked still give a defined result: truncating division, remainders with the
// dividend's sign, and no overflow for the widest ranges.
TEST(ShutdownEndTime, OutOfRangeValuesFollowSignedArithmetic) {
    struct Case {
        int32_t shutdownTime;
        int32_t shudownRange;
        int32_t shutdownEndTime;
    };
    const Case cases[] = {
        {2300, -30, 2270},     // m = -30: hour 23 + 0, so 2300 - 30
        {2300, -90, 2170},     // m = -90: hour 23 - 1, so 2200 - 30
        {-5, 3, -2},           // m = -2: hour 0, minute -2
        {0, 2147483647, 207},  // 35791394 hours and 7 minutes; 35791394 mod 24 is 2
        {0, -2147483647 - 1, -208},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeriveShutdownEndTime(c.shutdownTime, c.shudownRange), c.shutdownEndTime)
            << c.shutdownTime << " + " << c.shudownRange;
    }
}
