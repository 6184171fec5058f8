/*
 * Checks indexed collections and forward iterators that hide the container behind an interface.
 * Collections are filled through their concrete storage and read through their base interfaces.
 * Iterators over standard maps yield either the mapped objects or the keys, and a further one
 * joins two iterators into a single sequence. An iterator is started with Begin, read while IsEnd
 * is false and advanced with Next; the two drain helpers follow that protocol and copy the texts
 * for comparison.
 */
#include "Vantry/Containers/IVector.h"
#include "Vantry/Containers/TConstValueIteratorMux.h"
#include "Vantry/Containers/TPointersValueVector.h"
#include "Vantry/Containers/TStdConstIterator.h"
#include "Vantry/Containers/TStdConstValueIterator.h"
#include "Vantry/Containers/TStdIterator.h"
#include "Vantry/CoreUtilities/CCharStringEquals.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

using namespace Vantry::Containers;
using Vantry::Core::CCharString;
using Vantry::CoreUtilities::CCharHash;
using Vantry::CoreUtilities::CCharEquals;
using Vantry::CoreUtilities::CCharStringEquals;
using Vantry::CoreUtilities::CCharStringHash;
using Vantry::CoreUtilities::TDynamicCollection;

namespace {

class INamed {
public:
    virtual const char* GetName() const = 0;
    virtual void SetName(const char* name) = 0;
    virtual ~INamed() = default;
};

class CNamed : public INamed {
public:
    CNamed() = default;
    explicit CNamed(const char* name)
        : m_Name(name)
    {
    }
    // The pointer refers to text held by m_Name, so don't keep it across a SetName.
    const char* GetName() const override { return m_Name.GetString(); }
    void SetName(const char* name) override { m_Name = name; }

private:
    CCharString m_Name;
};

using Dictionary = std::unordered_map<CCharString, CNamed*, CCharStringHash, CCharStringEquals>;

// Collects into a multiset because a hash map has no fixed order; a text visited twice would still
// appear twice. Calling Begin first means the iterator's earlier position doesn't matter.
std::multiset<std::string> Drain(IConstValueIterator<const char*>& iterator)
{
    std::multiset<std::string> values;
    for (iterator.Begin(); !iterator.IsEnd(); iterator.Next())
        values.insert(iterator.GetValue());
    return values;
}

// Value iterator over a fixed list of texts.
class CListIterator : public IConstValueIterator<const char*> {
public:
    // Copies only the pointers, so the texts must outlive the iterator. The literals used in the
    // tests do.
    explicit CListIterator(std::vector<const char*> values)
        : m_Values(std::move(values))
    {
    }
    // Comparing with >= keeps the end state even when Next is called beyond the last entry.
    bool IsEnd() const override { return m_Index >= m_Values.size(); }
    void Close() override { m_Index = m_Values.size(); }
    void Begin() override { m_Index = 0; }
    void Next() override { ++m_Index; }
    // There is no bounds check, so call this only while IsEnd is false.
    const char* GetValue() const override { return m_Values[m_Index]; }

private:
    std::vector<const char*> m_Values;
    std::size_t m_Index = 0;
};

// Keeps the visiting order, which the mux test needs to show that the first list comes before the
// second.
std::vector<std::string> DrainInOrder(IConstValueIterator<const char*>& iterator)
{
    std::vector<std::string> values;
    for (iterator.Begin(); !iterator.IsEnd(); iterator.Next())
        values.emplace_back(iterator.GetValue());
    return values;
}

} // namespace

TEST(Collections, DynamicCollectionOffersElementsThroughTheirInterface)
{
    // Naming IVector as the third argument makes the elements writable through the interface. The
    // shorter form further down is used as an IConstVector.
    TDynamicCollection<CNamed, INamed, IVector<INamed>> collection;
    collection.GetVector().SetSize(2, false);
    collection.GetVector()[0].SetName("left");
    collection.GetVector()[1].SetName("right");

    IVector<INamed>& vector = collection;
    EXPECT_EQ(vector.GetCount(), 2);
    // The change is made through the writable interface and read back through the const one, so
    // both must reach the same element.
    vector.GetAt(1).SetName("RIGHT");
    const IConstVector<INamed>& constVector = collection;
    EXPECT_STREQ(constVector.GetAt(0).GetName(), "left");
    EXPECT_STREQ(constVector.GetAt(1).GetName(), "RIGHT");
    const IConstCount& count = collection;
    EXPECT_EQ(count.GetCount(), 2);

    // The collection is destroyed through its interface pointer here.
    std::unique_ptr<IConstVector<INamed>> owned(new TDynamicCollection<CNamed, INamed>());
    EXPECT_EQ(owned->GetCount(), 0);
}

TEST(Collections, PointersValueVectorHandsOutThePointedObject)
{
    CNamed a("a");
    CNamed b("b");
    // The named objects are on the stack, so the vector must refer to them without deleting them.
    TPointersValueVector<INamed> vector;
    vector.GetPointers().SetSize(2, false);
    vector.GetPointers()[0] = &a;
    vector.GetPointers()[1] = &b;
    const IConstValueVector<const INamed&>& values = vector;
    EXPECT_EQ(values.GetCount(), 2);
    // Comparing addresses proves that the element is the original object and not a copy.
    EXPECT_EQ(&values.GetAt(1), &b);
    EXPECT_STREQ(values.GetAt(0).GetName(), "a");
}

TEST(Iterators, StdIteratorsVisitEveryEntryOnce)
{
    CNamed x("x");
    CNamed y("y");
    CNamed z("z");
    Dictionary dictionary { { "{D8677D56-C42F-4831-BB39-F0F1036244A9}", &x }, { "dsp.output", &y }, { "gui.knob", &z } };

    // The map stores CNamed pointers, and the iterator hands out the mapped value as INamed.
    TStdIterator<INamed, Dictionary> objects(&dictionary);
    EXPECT_TRUE(objects.IsEnd()); // not begun
    std::multiset<std::string> names;
    for (objects.Begin(); !objects.IsEnd(); objects.Next()) {
        INamed* named = objects.GetValue();
        names.insert(named->GetName());
    }
    EXPECT_EQ(names, (std::multiset<std::string> { "x", "y", "z" }));
    objects.Next(); // stays at the end
    EXPECT_TRUE(objects.IsEnd());
    // Begin restarts an iterator that has already reached its end.
    objects.Begin();
    EXPECT_FALSE(objects.IsEnd());
    objects.Close();
    EXPECT_TRUE(objects.IsEnd());

    TStdConstIterator<INamed, Dictionary> constObjects(&dictionary);
    int visited = 0;
    for (constObjects.Begin(); !constObjects.IsEnd(); constObjects.Next(), ++visited)
        EXPECT_NE(constObjects.GetValue(), nullptr);
    EXPECT_EQ(visited, 3);

    // This iterator yields the keys instead of the mapped objects, with CCharString keys read as
    // plain C strings.
    TStdConstValueIterator<const char*, Dictionary> keys(&dictionary);
    EXPECT_EQ(Drain(keys),
        (std::multiset<std::string> { "{D8677D56-C42F-4831-BB39-F0F1036244A9}", "dsp.output", "gui.knob" }));

    using PointerMap = std::unordered_map<const char*, int, CCharHash, CCharEquals>;
    // The same iterator also works when the keys are raw character pointers.
    const PointerMap byPointer { { "one", 1 }, { "two", 2 } };
    TStdConstValueIterator<const char*, PointerMap> pointerKeys(&byPointer);
    EXPECT_EQ(Drain(pointerKeys), (std::multiset<std::string> { "one", "two" }));

    const Dictionary empty;
    TStdConstValueIterator<const char*, Dictionary> none(&empty);
    none.Begin();
    EXPECT_TRUE(none.IsEnd());
}

TEST(Iterators, MuxChainsTwoIterators)
{
    // The rows cover both lists filled, either one empty, and both empty. With an empty first
    // list, Begin must already stand on "c" from the second.
    const struct {
        std::vector<const char*> first;
        std::vector<const char*> second;
        std::vector<std::string> expected;
    } cases[] = {
        { { "a", "b" }, { "c" }, { "a", "b", "c" } },
        { {}, { "c", "d" }, { "c", "d" } },
        { { "a" }, {}, { "a" } },
        { {}, {}, {} },
    };
    for (const auto& c : cases) {
        // The test never deletes the two iterators, so the mux is expected to take ownership of
        // them.
        TConstValueIteratorMux<const char*> mux(new CListIterator(c.first), new CListIterator(c.second));
        EXPECT_EQ(DrainInOrder(mux), c.expected);
        mux.Begin();
        // Close must end the whole chain, even when it stands at the start with entries left in
        // both lists.
        mux.Close();
        EXPECT_TRUE(mux.IsEnd());
    }
}
