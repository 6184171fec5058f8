/*
 * Checks how TValue compares what it holds with a given value, for a number, a text pointer and an
 * object type. The equality is a template argument, so the tests supply functors for text and
 * objects and rely on the default for numbers. What an untouched value equals differs by kind:
 * zero, null or nothing at all.
 */
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TValue.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Vantry::Core;

namespace {

struct SShape
{
    int size = 0;
    // Returns a new heap copy that the caller has to delete.
    SShape* Clone() const { return new SShape(*this); }
};

// Same content counts as equal.
struct ShapeEquals
{
    bool operator()(const SShape* pStored, const SShape& value) const { return pStored->size == value.size; }
};

struct TextEquals
{
    // With a null on either side the pointers themselves are compared, so null equals only null
    // and strcmp, which must not get a null, is not reached.
    bool operator()(const char* pStored, const char* pValue) const
    {
        return pStored == nullptr || pValue == nullptr ? pStored == pValue : std::strcmp(pStored, pValue) == 0;
    }
};

TEST(Value, EqualsComparesTheHeldNumberWithTheTypesEquality)
{
    TValue<double, CEventProvider> value;
    EXPECT_TRUE(value.Equals(0.0));
    value.SetValue(2.5);
    EXPECT_TRUE(value.Equals(2.5));
    EXPECT_FALSE(value.Equals(3.0));
}

TEST(Value, EqualsOfATextComparesNullAsAValue)
{
    TValue<const char*, CEventProvider, TextEquals> value;
    EXPECT_TRUE(value.Equals(nullptr));
    value.SetValue("abc");
    EXPECT_TRUE(value.Equals("abc"));
    EXPECT_FALSE(value.Equals(nullptr));
}

TEST(Value, AnObjectKindEqualsNothingWhileNoObjectIsHeld)
{
    TValue<const SShape&, CEventProvider, ShapeEquals> value;
    const SShape shape{3};
    EXPECT_FALSE(value.Equals(shape));
    value.SetValue(shape);
    // A separate object of the same size is equal, so the functor decides and not the address.
    EXPECT_TRUE(value.Equals(SShape{3}));
    EXPECT_FALSE(value.Equals(SShape{4}));
    // Through the writable interface the operation is the value's own.
    const TValue<const SShape&, CEventProvider, ShapeEquals>& held = value;
    EXPECT_TRUE(held.Equals(shape));
}

} // namespace
