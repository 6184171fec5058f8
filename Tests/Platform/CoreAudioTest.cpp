// Core Audio types and host time.

#include <gtest/gtest.h>

#include <CoreAudio/CoreAudio.h>

#include "Darwin/DarwinTestHooks.h"

TEST(CoreAudioTest, HostTimeFollowsTheDarwinClock)
{
    // Starts at 5000 ticks with a timebase of 1/1, so ticks and nanoseconds are the same number
    // here.
    DarwinDrivenClockScope clock(5000, 1, 1);
    EXPECT_EQ(AudioGetCurrentHostTime(), 5000u);
    DarwinAdvanceClock(250);
    EXPECT_EQ(AudioGetCurrentHostTime(), 5250u);
    EXPECT_EQ(AudioConvertHostTimeToNanos(1000), 1000u);
    // At one nanosecond a tick there are a billion ticks in a second.
    EXPECT_EQ(AudioGetHostClockFrequency(), 1.0e9);
}

TEST(CoreAudioTest, HostTimeConvertsThroughTheTimebase)
{
    DarwinDrivenClockScope clock(0, 125, 3);
    // 24 ticks x 125 / 3 = 1000 nanoseconds; the way back is 1000 x 3 / 125 = 24.
    EXPECT_EQ(AudioConvertHostTimeToNanos(24), 1000u);
    EXPECT_EQ(AudioConvertNanosToHostTime(1000), 24u);
}

TEST(CoreAudioTest, LayoutTagsCarryTheirChannelCount)
{
    EXPECT_EQ(AudioChannelLayoutTag_GetNumberOfChannels(kAudioChannelLayoutTag_Stereo), 2u);
    EXPECT_EQ(AudioChannelLayoutTag_GetNumberOfChannels(kAudioChannelLayoutTag_MPEG_5_1_A), 6u);
    // The low 16 bits of a tag hold the channel count, so 12 can be combined into the tag
    // directly.
    EXPECT_EQ(AudioChannelLayoutTag_GetNumberOfChannels(kAudioChannelLayoutTag_DiscreteInOrder | 12), 12u);
    // 4 bytes of count, 4 of padding and one 16-byte buffer; two buffers take 8 + 32 = 40.
    EXPECT_EQ(sizeof(AudioBufferList), 24u);
    EXPECT_EQ(AudioBufferListSize(2), 8u + 2 * sizeof(AudioBuffer));
    EXPECT_EQ(kAudioFormatFlagsAudioUnitCanonical & kAudioFormatFlagIsNonInterleaved,
              static_cast<int>(kAudioFormatFlagIsNonInterleaved));
}
