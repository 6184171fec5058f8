/*
 * Checks how the containers choose a capacity, when they reallocate and which elements survive.
 * The growth strategies are tested first as plain calculations from count and capacity; the vector
 * tests then show SetSize applying those results, with its second argument deciding whether a
 * shrink may happen. Array is tested at a lower level, where SetCapacity swaps the block but its
 * caller updates the fields. A counting allocator compares the bytes taken with the bytes given
 * back.
 */
#include "Vantry/Core/Array.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CExpGrowthStrategy.h"
#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Core/TMemoryCopier.h"
#include "Vantry/Core/TNCDynamicVector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace Vantry::Core;

namespace {

using CharVector = TDynamicVector<char, CExpGrowthStrategy, TMemoryCopier>;
using IntVector = TDynamicVector<int>;
using NCIntVector = TNCDynamicVector<int>;
using StringVector = TDynamicVector<CCharString>;

// Brings a vector of the given strategy to a capacity: grow to it with one step, then shrink
// the count back without allowing a shrink.
template <class V>
void Prepare(V& vector, int capacity, int count)
{
    // The order matters: the first call sets the capacity, and the second may only lower the
    // count.
    vector.SetSize(capacity, true);
    vector.SetSize(count, false);
}

} // namespace

TEST(GrowthStrategy, CapacityRules)
{
    // The exp growth rows fit one rule: take the larger of the count and one and a half times the
    // capacity, then round up to a multiple of 4. Capacity 12 gives 18, then 20; count 41 gives
    // 44. A count below two thirds of the capacity shrinks to the count rounded the same way, so
    // at capacity 12 a count of 7 gives 8 while 8 keeps 12. The step rows fit a step of 1: at
    // capacity 10, count 9 is within one step and keeps it, count 8 shrinks.
    const struct {
        const char* strategy;
        int capacity;
        int count;
        int expected;
    } cases[] = {
        // Growth of a text built by appends.
        { "exp", 0, 1, 4 },
        { "exp", 4, 5, 8 },
        { "exp", 8, 9, 12 },
        { "exp", 12, 13, 20 },
        { "exp", 20, 21, 32 },
        { "exp", 4, 40, 40 },
        { "exp", 4, 41, 44 },
        // Shrink targets below two thirds.
        { "exp", 12, 7, 8 },
        { "exp", 12, 8, 12 },
        { "exp", 6, 5, 6 },
        { "exp", 6, 4, 6 },
        { "exp", 6, 3, 4 },
        { "exp", 12, 0, 0 },
        { "exp", 0, 0, 0 },
        { "step", 3, 4, 4 },
        { "step", 3, 10, 10 },
        { "step", 0, 1, 1 },
        { "step", 10, 8, 8 },
        { "step", 10, 9, 10 },
        { "step", 10, 10, 10 },
        { "step", 10, 0, 0 },
    };
    const CStepGrowthStrategy step;
    for (const auto& c : cases) {
        const bool exp = std::string(c.strategy) == "exp";
        const int capacity = exp ? CExpGrowthStrategy::GetCapacity(c.count, c.capacity) : step.GetCapacity(c.count, c.capacity);
        EXPECT_EQ(capacity, c.expected) << c.strategy << " capacity " << c.capacity << " count " << c.count;
    }
}

TEST(DynamicVector, ShrinkIsAppliedOnlyWhenAllowed)
{
    CharVector exp;
    Prepare(exp, 12, 12);
    ASSERT_EQ(exp.GetCapacity(), 12);
    // 7 is below two thirds of 12, so a shrink is due, but it waits until a call allows it. The
    // later call with the same count still applies it.
    exp.SetSize(7, false);
    EXPECT_EQ(exp.GetCapacity(), 12);
    EXPECT_EQ(exp.GetCount(), 7);
    exp.SetSize(7, true);
    EXPECT_EQ(exp.GetCapacity(), 8);

    IntVector ints;
    Prepare(ints, 5, 5);
    // Emptying without permission to shrink keeps the block for reuse; with permission the block
    // is released and the data pointer becomes null.
    ints.SetSize(0, false);
    EXPECT_NE(ints.GetData(), nullptr);
    EXPECT_EQ(ints.GetCount(), 0);
    ints.SetSize(0, true);
    EXPECT_EQ(ints.GetData(), nullptr);
    EXPECT_EQ(ints.GetCapacity(), 0);

    CharVector chars(2);
    chars.SetSize(0, true);
    EXPECT_EQ(chars.GetData(), nullptr);
    EXPECT_EQ(chars.GetCapacity(), 0);
}

TEST(DynamicVector, SameCapacityCostsNothing)
{
    IntVector v(4);
    const int* data = v.GetData();
    v.SetSize(4, true);
    // One below the capacity is within the default step, so even an allowed shrink leaves the
    // block where it is.
    v.SetSize(3, true);
    EXPECT_EQ(v.GetData(), data);
    EXPECT_EQ(v.GetCount(), 3);
}

TEST(DynamicVector, NonKeepingVersusKeepingResize)
{
    NCIntVector lost(3);
    IntVector kept(3);
    for (int i = 0; i < 3; ++i) {
        lost[i] = 10 + i;
        kept[i] = 10 + i;
    }
    // Going from 3 to 4 needs a new block. The NC vector starts it with zeros and drops the old
    // values, while the other vector copies its three elements and zeroes just the new one.
    lost.SetSize(4, false);
    kept.SetSize(4, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lost[i], 0) << i;
    EXPECT_EQ(kept[0], 10);
    EXPECT_EQ(kept[1], 11);
    EXPECT_EQ(kept[2], 12);
    EXPECT_EQ(kept[3], 0);

    // Through the base class the override still keeps the elements.
    NCIntVector& asBase = kept;
    // 8 is above the capacity of 4, so this call has to reallocate, which is when the two classes
    // differ.
    asBase.SetSize(8, false);
    EXPECT_EQ(kept[2], 12);
}

TEST(DynamicVector, ShrinkThenGrowKeepsLeadingElements)
{
    StringVector v(10);
    for (int i = 0; i < 10; ++i)
        v[i] = std::to_string(i).c_str();
    // Shrinking to 5 drops the strings from index 5 on. Growing again must give a fresh element
    // there, not the old text "5".
    v.SetSize(5, true);
    ASSERT_EQ(v.GetCapacity(), 5);
    v.SetSize(6, false);
    EXPECT_EQ(v.GetCount(), 6);
    EXPECT_EQ(v.GetCapacity(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(v[i], std::to_string(i).c_str());
    EXPECT_EQ(v[5], "");
}

TEST(DynamicVector, CopyGivesCapacityEqualToCount)
{
    IntVector v;
    Prepare(v, 20, 3);
    v[0] = 1;
    v[1] = 2;
    v[2] = 3;
    // The source's step is changed so that a copied strategy would show: the copy must report the
    // default step 1, not 7.
    v.GetGrowthStrategy().SetStep(7);
    const IntVector copy(v);
    EXPECT_EQ(copy.GetCount(), 3);
    EXPECT_EQ(copy.GetCapacity(), 3);
    EXPECT_EQ(copy.GetGrowthStrategy().GetStep(), 1);
    EXPECT_EQ(copy[2], 3);

    // Capacity 6 from a copy: count 5 keeps it, count 3 with shrinking gives 4.
    CharVector text(6);
    // A copy is sized to the count, which gives a capacity of 6. Growth by this strategy yields
    // multiples of 4 and would not stop there.
    const CharVector six(text);
    CharVector exp(six);
    exp.SetSize(5, true);
    EXPECT_EQ(exp.GetCapacity(), 6);
    // Two thirds of 6 is 4, so 5 was too many to shrink and 3 is few enough.
    exp.SetSize(3, true);
    EXPECT_EQ(exp.GetCapacity(), 4);

    const IntVector empty;
    const IntVector emptyCopy(empty);
    EXPECT_EQ(emptyCopy.GetData(), nullptr);

    IntVector assigned(9);
    assigned = copy;
    EXPECT_EQ(assigned.GetCount(), 3);
    EXPECT_EQ(assigned[0], 1);
}

TEST(DynamicVector, NegativeCountCountsAsZero)
{
    IntVector v(3);
    // Counted as zero, -4 behaves like any emptying call: the capacity of 3 stays until a shrink
    // is allowed.
    v.SetSize(-4, false);
    EXPECT_EQ(v.GetCount(), 0);
    EXPECT_EQ(v.GetCapacity(), 3);
    v.SetSize(-1, true);
    EXPECT_EQ(v.GetCapacity(), 0);
}

namespace {

// Counts what the array takes from and gives back to its allocator.
class CountingAllocator : public IArrayAllocator {
public:
    void* Allocate(std::size_t bytes) override
    {
        allocated += bytes;
        return std::malloc(bytes);
    }
    void Free(void* block, std::size_t bytes) override
    {
        // The array states the block size when it frees, so the two totals can be compared without
        // the allocator remembering its blocks.
        freed += bytes;
        std::free(block);
    }
    std::size_t allocated = 0;
    std::size_t freed = 0;
};

} // namespace

TEST(Array, SetCapacityWithCurrentCapacityDoesNothing)
{
    Array<int> array;
    array.SetCount(3);
    int* items = array.m_Items;
    // The answer is the number of valid elements, not the capacity; here both happen to be 3.
    EXPECT_EQ(array.SetCapacity(3), 3);
    EXPECT_EQ(array.m_Items, items);
}

TEST(Array, CountGrowsExactlyAndZeroFills)
{
    Array<int> array;
    array.SetCount(3);
    EXPECT_EQ(array.m_Capacity, 3);
    for (int i = 0; i < 3; ++i)
        array[i] = i + 1;
    // Lowering the count leaves the old value 2 in slot 1. Without the zeroing in the next step it
    // would come back when the count rises.
    array.SetCount(1);
    EXPECT_EQ(array.m_Capacity, 3);
    array.SetCount(2); // within the capacity: the newly counted element is zeroed
    EXPECT_EQ(array[1], 0);
    array.SetCount(5);
    EXPECT_EQ(array.m_Capacity, 5);
    EXPECT_EQ(array[0], 1);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(array[i], 0) << i;

    // SetCapacity leaves the fields to its caller and answers the valid count.
    EXPECT_EQ(array.SetCapacity(2), 5);
    EXPECT_EQ(array.m_Capacity, 5);
    // The block now has room for two elements while the fields still say five, so both must be
    // corrected before the array is used or destroyed.
    array.m_Capacity = 2;
    array.m_Count = 2;
    EXPECT_EQ(array[0], 1);
}

TEST(Array, UntrackedCountUsesEverySlot)
{
    CountingAllocator allocator;
    {
        // Passing false turns off count tracking, so the allocated slots all count as valid.
        Array<int> array(&allocator, false);
        array.SetCount(4);
        for (int i = 0; i < 4; ++i)
            array[i] = 7;
        EXPECT_EQ(array.GetValidCount(), 4);
        EXPECT_EQ(array.SetCapacity(6), 4); // copies all four allocated slots
        // The destructor gives back the six-slot block, so the field must say six for the byte
        // totals to balance.
        array.m_Capacity = 6;
        EXPECT_EQ(array[3], 7);
        // Four slots first and six after the resize make ten; the four-slot block has already been
        // returned.
        EXPECT_EQ(allocator.allocated, 10 * sizeof(int));
        EXPECT_EQ(allocator.freed, 4 * sizeof(int));
    }
    // Checked outside the inner scope, once the array's destructor has freed its last block. The
    // allocator is declared before that scope and outlives the array.
    EXPECT_EQ(allocator.freed, allocator.allocated);
}
