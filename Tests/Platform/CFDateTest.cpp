// CFAbsoluteTimeGetCurrent follows the Darwin clock.

#include <gtest/gtest.h>

#include <CoreFoundation/CoreFoundation.h>

#include <time.h>

#include "DarwinTestHooks.h"

// Checks that CFAbsoluteTimeGetCurrent counts seconds from the CF reference date and moves with
// the test-driven clock.
TEST(CFDateTest, CloseToTheWallClock)
{
    CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();
    // time() counts whole seconds from 1970, so the offset between the two epochs is subtracted
    // first.
    double wall = static_cast<double>(time(nullptr)) - kCFAbsoluteTimeIntervalSince1970;
    EXPECT_NEAR(now, wall, 5.0);
}

TEST(CFDateTest, MovesWithTheDrivenClock)
{
    DarwinDrivenClockScope clock(1000000000, 1, 1);
    CFAbsoluteTime start = CFAbsoluteTimeGetCurrent();
    EXPECT_EQ(CFAbsoluteTimeGetCurrent(), start);
    // The step is in nanoseconds: 1500000000 must show up as 1.5 seconds.
    ASSERT_TRUE(DarwinAdvanceClock(1500000000));
    EXPECT_NEAR(CFAbsoluteTimeGetCurrent() - start, 1.5, 1e-6);
}
