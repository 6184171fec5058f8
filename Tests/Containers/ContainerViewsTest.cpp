/*
 * Checks containers that present concrete objects through an abstract element interface. A small
 * counting value type goes in, and the results are read back through base-class views. One test
 * follows ownership of heap items, one checks that array views track later size changes, and one
 * checks an index table that redirects each position to an element of another view. The adapters
 * and the mapper store no elements, so what they refer to must outlive them.
 */
#include "Vantry/Containers/TCollection.h"
#include "Vantry/Containers/TVectorAdapter.h"
#include "Vantry/Containers/TVectorMapper.h"
#include "Vantry/Core/Array.h"
#include "Vantry/Core/TDynamicVector.h"

#include <gtest/gtest.h>

using namespace Vantry::Containers;

namespace {

class IValue {
public:
    virtual int Get() const = 0;
    virtual void Set(int value) = 0;
    virtual ~IValue() = default;
};

class CValue : public IValue {
public:
    CValue() = default;
    // The counter is optional and must outlive the object, because the destructor writes through
    // it.
    explicit CValue(int value, int* destroyed = nullptr)
        : m_Value(value)
        , m_Destroyed(destroyed)
    {
    }
    // A copy shares the counter pointer, so destroying the copy is counted as well.
    CValue(const CValue&) = default;
    CValue& operator=(const CValue&) = default;
    ~CValue() override
    {
        if (m_Destroyed)
            ++*m_Destroyed;
    }
    int Get() const override { return m_Value; }
    void Set(int value) override { m_Value = value; }

private:
    int m_Value = 0;
    int* m_Destroyed = nullptr;
};

} // namespace

TEST(ContainerViews, CollectionOwnsItsItemsAndArray)
{
    int destroyed = 0;
    {
        CValue** items = new CValue*[3];
        for (int i = 0; i < 3; ++i)
            items[i] = new CValue(i * 10, &destroyed);
        // The collection takes over both the pointer array and the objects, so the test deletes
        // neither.
        TCollection<CValue, IValue> collection(items, 3);
        const IConstVector<IValue>& view = collection;
        ASSERT_EQ(view.GetCount(), 3);
        EXPECT_EQ(view.GetAt(2).Get(), 20);
        // Attaching null destroys the three held items and ignores the count of 5, so the view
        // reports 0.
        collection.Attach(nullptr, 5);
        EXPECT_EQ(destroyed, 3);
        EXPECT_EQ(view.GetCount(), 0);
        CValue** more = new CValue*[1] {new CValue(1, &destroyed)};
        collection.Attach(more, 1);
    }
    // Three items died in the Attach of null and the fourth when the collection left its scope.
    EXPECT_EQ(destroyed, 4);
    TCollection<CValue, IValue> empty;
    EXPECT_EQ(empty.GetCount(), 0);
}

TEST(ContainerViews, AdaptersFollowTheArrayCount)
{
    Vantry::Core::Array<CValue> values;
    TConstVectorAdapter<CValue, IValue, Vantry::Core::Array<CValue>> all(values);
    // Without a count the view runs from index 1 to the end: 3 elements give 2, and an empty array
    // gives 0 rather than -1.
    TVectorAdapter<CValue, IValue, Vantry::Core::Array<CValue>> tail(values, 1);
    TVectorAdapter<CValue, IValue, Vantry::Core::Array<CValue>> fixed(values, 1, 1);
    EXPECT_EQ(all.GetCount(), 0);
    EXPECT_EQ(tail.GetCount(), 0);
    values.SetCount(3);
    for (int i = 0; i < 3; ++i)
        values[i].Set(i + 1);
    EXPECT_EQ(all.GetCount(), 3);
    EXPECT_EQ(tail.GetCount(), 2);
    EXPECT_EQ(tail.GetAt(0).Get(), 2);
    // Index 1 of the tail is index 2 of the array, so the write shows up in the full view.
    tail.GetAt(1).Set(9);
    EXPECT_EQ(all.GetAt(2).Get(), 9);
    // A reallocation keeps the views valid: they refer to the array, not its storage.
    values.SetCount(10);
    EXPECT_EQ(all.GetCount(), 10);
    EXPECT_EQ(all.GetAt(2).Get(), 9);
    // An explicit count stays at 1 although the array has grown to 10.
    EXPECT_EQ(fixed.GetCount(), 1);
    EXPECT_EQ(fixed.GetAt(0).Get(), 2);

    Vantry::Core::TDynamicVector<CValue> vector;
    TConstVectorAdapter<CValue, IValue, Vantry::Core::TDynamicVector<CValue>> overVector(vector);
    vector.SetSize(2, false);
    EXPECT_EQ(overVector.GetCount(), 2);
}

TEST(ContainerViews, MapperPicksChannelsOfOtherVectors)
{
    Vantry::Core::Array<CValue> left;
    Vantry::Core::Array<CValue> right;
    left.SetCount(2);
    right.SetCount(2);
    left[0].Set(1);
    left[1].Set(2);
    right[0].Set(3);
    right[1].Set(4);
    TVectorAdapter<CValue, IValue, Vantry::Core::Array<CValue>> leftView(left);
    TVectorAdapter<CValue, IValue, Vantry::Core::Array<CValue>> rightView(right);

    TVectorMapper<IValue> mapper;
    EXPECT_EQ(mapper.GetCount(), 0);
    mapper.SetSize(3, false);
    // Arguments are the mapper's index, the source view and the index in that source. Position 0
    // therefore reads right[1], which is 4.
    mapper.SetEntry(0, &rightView, 1);
    mapper.SetEntry(1, &leftView, 0);
    mapper.SetEntry(2, &rightView, 0);
    const IConstVector<IValue>& view = mapper;
    EXPECT_EQ(view.GetCount(), 3);
    EXPECT_EQ(view.GetAt(0).Get(), 4);
    EXPECT_EQ(view.GetAt(1).Get(), 1);
    EXPECT_EQ(view.GetAt(2).Get(), 3);
    // Position 1 maps to leftView index 0, so the write lands in left[0].
    mapper.GetAt(1).Set(7);
    EXPECT_EQ(left[0].Get(), 7);

    // Shrinking drops entry 1. Growing again brings it back with a null source, not its former
    // one, while entry 0 survives both steps.
    mapper.SetSize(1, false);
    mapper.SetSize(2, false);
    EXPECT_EQ(mapper.GetEntry(0).source, &rightView);
    EXPECT_EQ(mapper.GetEntry(1).source, nullptr);
}
