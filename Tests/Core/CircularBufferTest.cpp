// The circular buffer: power-of-two sizes, the mask, and what SetSize keeps.

#include "Vantry/Core/TCircularBuffer.h"

#include <gtest/gtest.h>

namespace {

using CircularFloats = Vantry::Core::TCircularBuffer<float>;

// The mask is the size minus one, so a single sample gives mask 0 and a masked position can only
// be slot 0.
TEST(CircularBuffer, StartsWithOneSample)
{
    CircularFloats buffer;
    EXPECT_EQ(buffer.GetSize(), 1);
    EXPECT_EQ(buffer.GetMask(), 0);
    EXPECT_EQ(buffer.GetWritePosition(), 0);
    EXPECT_EQ(buffer.GetData()[0], 0.0f);
}

TEST(CircularBuffer, SetSizeRoundsToAPowerOfTwo)
{
    // Zero and negative sizes round to 1, an exact power such as 1024 stays as it is, and a size
    // past kMaxSize is capped there instead of going up to the next power.
    const struct
    {
        int size;
        int expected;
    } cases[] = {{0, 1}, {1, 2}, {2, 2}, {3, 4}, {5, 8}, {1000, 1024}, {1024, 1024}, {-5, 1},
        {CircularFloats::kMaxSize + 1, CircularFloats::kMaxSize}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(CircularFloats::RoundSize(c.size), c.expected) << c.size;
        // Larger rows check the rounding alone, so no buffer of that size is allocated.
        if (c.expected > 1024)
            continue;
        CircularFloats buffer;
        buffer.SetSize(c.size);
        EXPECT_EQ(buffer.GetSize(), c.expected) << c.size;
        EXPECT_EQ(buffer.GetMask(), c.expected - 1) << c.size;
    }
}

TEST(CircularBuffer, TheSameRoundedSizeKeepsTheSamples)
{
    CircularFloats buffer;
    buffer.SetSize(8);
    buffer.Clear();
    buffer.GetData()[3] = 5.0f;
    buffer.SetWritePosition(3);
    const float* pBefore = buffer.GetData();
    // 7 rounds to 8, which is already the size, so the storage, the samples and the write position
    // must all be left alone.
    buffer.SetSize(7);
    EXPECT_EQ(buffer.GetData(), pBefore);
    EXPECT_EQ(buffer.GetData()[3], 5.0f);
    EXPECT_EQ(buffer.GetWritePosition(), 3);
}

TEST(CircularBuffer, ClearZeroesAndRewinds)
{
    CircularFloats buffer;
    buffer.SetSize(4);
    for (int i = 0; i < 4; ++i)
        buffer.GetData()[i] = 1.0f + static_cast<float>(i);
    // With four samples the mask is 3, so position 6 wraps to 6 & 3 = 2.
    buffer.SetWritePosition(6);
    EXPECT_EQ(buffer.GetWritePosition(), 2);
    buffer.Clear();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(buffer.GetData()[i], 0.0f) << i;
    EXPECT_EQ(buffer.GetWritePosition(), 0);
}

} // namespace
