/*
 * Checks the adapters that store lists, vectors and named pairs, above all what they leave behind
 * when stored data is partial or refused. A container is stored as a count and items, all named
 * from one prefix ("pCount", "p0", "p1"); a pair is stored as "name" and "value". Typed pairs also
 * store the class of their object, create it through the static factory and share it between
 * copies by reference count. TestDataStream serves hand-built complete or incremental input, and
 * XML documents serve the round trips.
 */
#include "Serialization/TestDataStream.h"

#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Core/TEqualOperatorCopier.h"
#include "Vantry/Core/TIArgCommand.h"
#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/CMemDataObject.h"
#include "Vantry/Serialization/CXmlDataObject.h"
#include "Vantry/Serialization/ContainerStoredForm.h"
#include "Vantry/Serialization/ITypeSerializable.h"
#include "Vantry/Serialization/TDynamicVectorDeSerializer.h"
#include "Vantry/Serialization/TSerializableNamedPointer.h"
#include "Vantry/Serialization/TSerializableNamedTypedPointer.h"
#include "Vantry/Serialization/TSerializableNamedValue.h"
#include "Vantry/Serialization/TStdContainerDeSerializer.h"
#include "Vantry/Serialization/TStdContainerSerializer.h"
#include "Vantry/Serialization/TVectorSerializer.h"

#include <gtest/gtest.h>

#include <climits>
#include <list>
#include <optional>
#include <string>
#include <vector>

using namespace Vantry::Serialization;
using VantryTest::TestDataStream;

namespace SerializerTemplatesTest {

// A small polymorphic family for the typed-pointer pairs.
class ICurve : public virtual ITypeSerializable
{
public:
    virtual ICurve* Clone() const = 0;
    virtual double GetValue(double x) const = 0;
    // Living curves of both classes; TypedPairTest expects 0 after each test, which shows whether
    // the pairs released what they were given.
    static inline int s_live = 0;
};

// Derived must be the class that inherits from this template, since Clone casts to it and
// GetTypeId looks up its identity.
template <class Derived>
class TCurve : public virtual ICurve
{
public:
    TCurve() { ++s_live; }
    // Counts the copy, because the destructor will subtract it like any other curve.
    TCurve(const TCurve& other) : m_factor(other.m_factor) { ++s_live; }
    ~TCurve() override { --s_live; }

    ICurve* Clone() const override { return new Derived(static_cast<const Derived&>(*this)); }
    const char* GetTypeId() const override { return Vantry::Runtime::TTypeInfo<Derived>::Id(); }
    bool Serialize(IWriteDataStream& stream) const override { return stream.WriteFloat64("factor", m_factor); }
    bool DeSerialize(IReadDataStream& stream) override
    {
        // A missing factor keeps its current value for both kinds of stream; only the result
        // differs, false for a complete one and true for an incremental one.
        return stream.ReadFloat64("factor", m_factor) || stream.IsIncremental();
    }
    double GetFactor() const { return m_factor; }
    void SetFactor(double factor) { m_factor = factor; }

private:
    double m_factor = 1;
};

class CLine : public TCurve<CLine>
{
public:
    // With x = 1 this returns the factor itself, which is how the tests below see through the
    // ICurve interface which factor was read.
    double GetValue(double x) const override { return GetFactor() * x; }
};

class CFlat : public TCurve<CFlat>
{
public:
    double GetValue(double) const override { return GetFactor(); }
};

inline constexpr Vantry::Runtime::STypeIdentity kTypeICurve{"ICurve", "{3C1F8E52-0A55-4C1D-9F0B-2D7B41E6A101}"};
inline constexpr Vantry::Runtime::STypeIdentity kTypeCLine{"CLine", "{3C1F8E52-0A55-4C1D-9F0B-2D7B41E6A102}"};
inline constexpr Vantry::Runtime::STypeIdentity kTypeCFlat{"CFlat", "{3C1F8E52-0A55-4C1D-9F0B-2D7B41E6A103}"};

// A serialisable item for the vector and object-list adapters.
struct Item : ISerializable
{
    int32_t value = 0;

    bool Serialize(IWriteDataStream& stream) const override { return stream.WriteInt32("v", value); }
    // A missing "v" leaves the value alone and is an error just in a complete stream. VectorTest
    // relies on this for elements that are not stored.
    bool DeSerialize(IReadDataStream& stream) override { return stream.ReadInt32("v", value) || stream.IsIncremental(); }
};

} // namespace SerializerTemplatesTest

VANTRY_DECLARE_TYPE_IDENTITY(SerializerTemplatesTest::kTypeICurve, SerializerTemplatesTest::ICurve);
VANTRY_DECLARE_TYPE_IDENTITY(SerializerTemplatesTest::kTypeCLine, SerializerTemplatesTest::CLine);
VANTRY_DECLARE_TYPE_IDENTITY(SerializerTemplatesTest::kTypeCFlat, SerializerTemplatesTest::CFlat);
// Without these registrations the typed pairs could write a curve but not create one from its
// stored id.
VANTRY_REGISTER_STATIC_FACTORY(SerializerTemplatesTest::CLine, SerializerTemplatesTest::ICurve);
VANTRY_REGISTER_STATIC_FACTORY(SerializerTemplatesTest::CFlat, SerializerTemplatesTest::ICurve);

namespace SerializerTemplatesTest {
namespace {

using IntList = std::list<int>;
using CurvePair = TSerializableNamedTypedPointer<ICurve>;
using ItemVector = Vantry::Core::TDynamicVector<Item, Vantry::Core::CStepGrowthStrategy, Vantry::Core::TEqualOperatorCopier>;

// Restores the maximum stored item count after a test.
class MaxCountGuard
{
public:
    // The maximum is shared by the whole process, so a test that lowers it would change the
    // outcome of later container tests. The value is remembered here and put back even when an
    // assertion leaves the test early.
    MaxCountGuard() : m_previous(GetMaxStoredItemCount()) {}
    ~MaxCountGuard() { SetMaxStoredItemCount(m_previous); }

private:
    int32_t m_previous;
};

TEST(ContainerTest, EmptyListWritesOnlyTheCount)
{
    const IntList list;
    TestDataStream stream;
    ASSERT_TRUE(TStdContainerSerializer<IntList>(&list, "p").Serialize(stream));
    // The count is written even for an empty list, because a complete stream without one is
    // refused on reading.
    EXPECT_EQ(stream.GetNames(), std::vector<std::string>{"pCount"});
    int32_t count = -1;
    ASSERT_TRUE(stream.ReadInt32("pCount", count));
    EXPECT_EQ(count, 0);
}

TEST(ContainerTest, ItemNamesAreThePrefixAndTheDecimalIndex)
{
    // Eleven items give the indexes 0 to 10, so the names pass from one digit to two: "p9" is
    // followed by "p10", without padding.
    const std::list<const char*> list(11, "x");
    TestDataStream stream;
    ASSERT_TRUE(TStdContainerSerializer<std::list<const char*>>(&list, "p").Serialize(stream));
    EXPECT_TRUE(stream.Exists("p9"));
    EXPECT_TRUE(stream.Exists("p10"));
    EXPECT_FALSE(stream.Exists("p11"));
    EXPECT_FALSE(stream.Exists("p010"));
    EXPECT_EQ(MakeContainerItemName("item", 1234).GetString(), std::string("item1234"));
}

// Reading an int list: the stored count (or none) and items over an existing list.
struct ListCase
{
    const char* description;
    bool incremental;
    // No value means that "pCount" is not written at all, which is different from a stored count
    // of 0.
    std::optional<int32_t> count;
    std::vector<std::pair<int, int>> items; // index, value
    IntList before;
    IntList after;
    bool result;
};

TEST(ContainerTest, ReadingLists)
{
    // Items already in the list are read in place, then missing ones are appended up to the count.
    // With count 3, items 0 and 2 stored and {1, 2} before, item 0 becomes 10, item 1 is absent
    // and keeps 2, and item 2 is not appended: {10, 2} and false. Appending ends at the first gap,
    // so a count of 1000000 with one stored item leaves one item. A negative or too large count,
    // or none in a complete stream, changes nothing.
    const ListCase cases[] = {
        {"Count 0 erases", false, 0, {}, {1, 2, 3}, {}, true},
        {"smaller count erases the excess", false, 2, {{0, 10}, {1, 11}}, {1, 2, 3}, {10, 11}, true},
        {"appends missing items", false, 3, {{0, 10}, {1, 11}, {2, 12}}, {1}, {10, 11, 12}, true},
        {"missing item in a complete stream", false, 3, {{0, 10}, {2, 12}}, {}, {10}, false},
        {"missing in-place item: nothing appended", false, 3, {{0, 10}, {2, 12}}, {1, 2}, {10, 2}, false},
        {"incremental without Count updates in place", true, std::nullopt, {{1, 20}}, {1, 2, 3}, {1, 20, 3}, true},
        {"incremental: appending stops at a missing item", true, 4, {{0, 10}, {2, 12}}, {1}, {10}, true},
        {"complete without Count", false, std::nullopt, {{0, 10}}, {1, 2}, {1, 2}, false},
        {"negative count refused", false, -1, {}, {1, 2}, {1, 2}, false},
        {"count above the maximum refused", false, INT32_MAX, {{0, 10}}, {1}, {1}, false},
        {"large count with few items stops early", false, 1000000, {{0, 10}}, {}, {10}, false},
    };
    for (const ListCase& entry : cases)
    {
        TestDataStream stream(entry.incremental);
        // Tests whether a count is present, not whether it is nonzero, so the case with count 0
        // does write it.
        if (entry.count)
            stream.WriteInt32("pCount", *entry.count);
        for (const auto& [index, value] : entry.items)
            stream.WriteInt32(("p" + std::to_string(index)).c_str(), value);

        IntList list = entry.before;
        TStdContainerDeSerializer<int> reader(&list, "p");
        EXPECT_FALSE(reader.IsRead());
        EXPECT_EQ(reader.DeSerialize(stream), entry.result) << entry.description;
        // The flag tells that DeSerialize was called, not that it succeeded; it is true for the
        // failing cases as well.
        EXPECT_TRUE(reader.IsRead());
        EXPECT_EQ(list, entry.after) << entry.description;
    }
}

TEST(ContainerTest, MaximumStoredCountIsConfigurable)
{
    const MaxCountGuard guard;
    TestDataStream stream;
    ASSERT_TRUE(stream.WriteInt32("pCount", 3));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(stream.WriteInt32(("p" + std::to_string(i)).c_str(), i));

    IntList list;
    // The setter returns the previous maximum. Comparing it with the default also shows that no
    // earlier test left a changed value.
    EXPECT_EQ(SetMaxStoredItemCount(2), kDefaultMaxStoredItemCount);
    // 3 items against a maximum of 2: the list is refused as a whole, not cut down to the first 2.
    EXPECT_FALSE(TStdContainerDeSerializer<int>(&list, "p").DeSerialize(stream));
    EXPECT_TRUE(list.empty());
    // The maximum is inclusive, so a count equal to it is read.
    SetMaxStoredItemCount(3);
    EXPECT_TRUE(TStdContainerDeSerializer<int>(&list, "p").DeSerialize(stream));
    EXPECT_EQ(list, (IntList{0, 1, 2}));
    // A negative maximum is stored as 0.
    SetMaxStoredItemCount(-5);
    EXPECT_EQ(GetMaxStoredItemCount(), 0);
}

TEST(ContainerTest, ReaderFlagTellsWhetherTheChildExisted)
{
    TestDataStream stream;
    IntList list{1};
    TStdContainerDeSerializer<int> reader(&list, "c");
    // An absent child means that the reader is not called, so its flag stays false and the list
    // keeps its item. This lets a caller tell a missing list from an empty one.
    EXPECT_FALSE(stream.ReadObject("absent", reader));
    EXPECT_FALSE(reader.IsRead());
    EXPECT_EQ(list, IntList{1});
}

TEST(ContainerTest, TextListsAndTheItemInitialiser)
{
    // The empty text in the middle must return as an empty text, neither as null nor as a missing
    // item that would end the list.
    const std::list<const char*> written{"alpha", "", "gamma"};
    CXmlDataObject document;
    ASSERT_TRUE(TStdContainerSerializer<std::list<const char*>>(&written, "id").Serialize(document));

    // Runs for each appended item before its text is read, so every pointer it gets is still null.
    // The list starts empty, hence three calls.
    struct Counter : Vantry::Core::TIArgCommand<char*&>
    {
        int calls = 0;
        void Execute(char*& item) override
        {
            ++calls;
            EXPECT_EQ(item, nullptr);
        }
    } counter;
    std::list<char*> read;
    ASSERT_TRUE(TStdContainerDeSerializer<char*>(&read, "id", &counter).DeSerialize(document));
    EXPECT_EQ(counter.calls, 3);
    ASSERT_EQ(read.size(), 3u);
    auto it = read.begin();
    EXPECT_STREQ(*it++, "alpha");
    EXPECT_STREQ(*it++, "");
    EXPECT_STREQ(*it++, "gamma");
    // The list holds plain pointers, so the arrays allocated by the read are freed here.
    for (char* text : read)
        delete[] text;
}

TEST(ContainerTest, NamedPairListsThroughXml)
{
    using Pair = TSerializableNamedValue<double>;
    const std::list<Pair> written{{"gain", 0.5}, {"mix", -1}};
    CXmlDataObject document;
    ASSERT_TRUE(document.WriteObject("params", TStdContainerSerializer<std::list<Pair>>(&written, "p")));
    // Three old entries against two stored ones: the first two are overwritten, names included,
    // and the third is erased.
    std::list<Pair> read{{"old", 3}, {"older", 4}, {"oldest", 5}};
    TStdContainerDeSerializer<Pair> reader(&read, "p");
    ASSERT_TRUE(document.ReadObject("params", reader));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_STREQ(read.front().GetName(), "gain");
    EXPECT_EQ(read.front().GetValue(), 0.5);
    EXPECT_STREQ(read.back().GetName(), "mix");
    EXPECT_EQ(read.back().GetValue(), -1);
}

TEST(VectorTest, RoundTripAndResize)
{
    ItemVector written(3);
    for (int i = 0; i < 3; ++i)
        written[i].value = 10 + i;
    CXmlDataObject document;
    ASSERT_TRUE(document.WriteObject("v", TVectorSerializer<ItemVector>(&written, "f")));

    // Larger than the stored vector, so the read has to shrink it from 5 to 3 before the values
    // 10, 11 and 12 are compared.
    ItemVector read(5);
    TDynamicVectorDeSerializer<ItemVector> reader(&read, "f");
    ASSERT_TRUE(document.ReadObject("v", reader));
    ASSERT_EQ(read.GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(read[i].value, 10 + i);
}

TEST(VectorTest, CountRules)
{
    struct Case
    {
        const char* description;
        bool incremental;
        // No value means that "fCount" is left out of the stream.
        std::optional<int32_t> count;
        int expectedCount;
        bool result;
    };
    const Case cases[] = {
        {"incremental without Count updates in place", true, std::nullopt, 2, true},
        {"complete without Count leaves it", false, std::nullopt, 2, false},
        {"negative count refused", false, -3, 2, false},
        {"huge count refused", false, INT32_MAX, 2, false},
        {"missing element in a complete stream", false, 3, 3, false},
    };
    for (const Case& entry : cases)
    {
        TestDataStream stream(entry.incremental);
        if (entry.count)
            stream.WriteInt32("fCount", *entry.count);
        // Only element 1 is stored. Element 0 is missing in every case, so its value must stay 1
        // throughout.
        stream.AddChild("f1").WriteInt32("v", 21);
        ItemVector vector(2);
        vector[0].value = 1;
        vector[1].value = 2;
        EXPECT_EQ(TDynamicVectorDeSerializer<ItemVector>(&vector, "f").DeSerialize(stream), entry.result)
            << entry.description;
        // A count of 3 takes effect although the read then fails: the vector has already grown
        // from 2 to 3. A refused or missing count leaves the size at 2.
        EXPECT_EQ(vector.GetCount(), entry.expectedCount) << entry.description;
        EXPECT_EQ(vector[0].value, 1) << entry.description;
        // The condition covers the whole "or" expression. Element 1 becomes 21 when the elements
        // are read at all, that is in the incremental case or with the accepted count 3, even
        // though element 0 before it is missing. Where the count is refused it stays 2.
        EXPECT_EQ(vector[1].value, entry.incremental || entry.expectedCount == 3 ? 21 : 2) << entry.description;
    }
}

TEST(NamedPairTest, StoredAsNameAndValue)
{
    TestDataStream stream;
    ASSERT_TRUE(TSerializableNamedValue<int>("count", 4).Serialize(stream));
    char* name = nullptr;
    int32_t value = 0;
    // ReadString allocates the text for the caller, who deletes it below.
    ASSERT_TRUE(stream.ReadString("name", name) && stream.ReadInt32("value", value));
    EXPECT_STREQ(name, "count");
    EXPECT_EQ(value, 4);
    delete[] name;

    TestDataStream text;
    ASSERT_TRUE(TSerializableNamedValue<char*>("label", "hello").Serialize(text));
    TSerializableNamedValue<char*> read;
    ASSERT_TRUE(read.DeSerialize(text));
    EXPECT_STREQ(read.GetName(), "label");
    EXPECT_STREQ(read.GetValue(), "hello");
}

TEST(NamedPairTest, MissingPartsByForm)
{
    // Only "value" is stored.
    for (bool incremental : {false, true})
    {
        TestDataStream stream(incremental);
        ASSERT_TRUE(stream.WriteInt32("value", 9));
        TSerializableNamedValue<int> integer("keep", 1);
        // The missing name does not stop the value from being read: it becomes 9 although the
        // result is false. For an int pair this result is the same for both kinds of stream.
        EXPECT_FALSE(integer.DeSerialize(stream));
        EXPECT_STREQ(integer.GetName(), "keep");
        EXPECT_EQ(integer.GetValue(), 9);

        TestDataStream textStream(incremental);
        ASSERT_TRUE(textStream.WriteString("value", "new"));
        TSerializableNamedValue<char*> text("keep", "old");
        // A text pair differs from the int pair: its missing name is accepted in an incremental
        // stream and refused in a complete one. The new value arrives in both.
        EXPECT_EQ(text.DeSerialize(textStream), incremental);
        EXPECT_STREQ(text.GetValue(), "new");
    }
}

TEST(NamedPairTest, EmbeddedObjectAndPointee)
{
    TSerializableNamedValue<CMemDataObject> state;
    state.SetName("group");
    ASSERT_TRUE(state.Value().WriteInt32("x", 3));
    CXmlDataObject document;
    ASSERT_TRUE(document.WriteObject("s", state));
    // The copy has a data object of its own. Writing 4 into it must leave 3 in the original, which
    // is read back next.
    TSerializableNamedValue<CMemDataObject> copy(state);
    ASSERT_TRUE(copy.Value().WriteInt32("x", 4));
    int32_t x = 0;
    ASSERT_TRUE(state.Value().ReadInt32("x", x));
    EXPECT_EQ(x, 3);

    TSerializableNamedValue<CMemDataObject> read;
    ASSERT_TRUE(document.ReadObject("s", read));
    EXPECT_STREQ(read.GetName(), "group");
    ASSERT_TRUE(read.Value().ReadInt32("x", x));
    EXPECT_EQ(x, 3);

    CMemDataObject target;
    // The pair only points at target, so the read fills an object that lives outside it, where the
    // test then finds x.
    TSerializableNamedPointer<CMemDataObject> pointer("p", &target);
    ASSERT_TRUE(document.WriteObject("p", TSerializableNamedPointer<CMemDataObject>("p", &state.Value())));
    ASSERT_TRUE(document.ReadObject("p", pointer));
    ASSERT_TRUE(target.ReadInt32("x", x));
    EXPECT_EQ(x, 3);

    // A pair without an object has nothing to write from or read into, so both directions fail.
    TSerializableNamedPointer<CMemDataObject> empty;
    TestDataStream stream;
    EXPECT_FALSE(empty.Serialize(stream));
    EXPECT_FALSE(empty.DeSerialize(stream));
}

class TypedPairTest : public testing::Test
{
protected:
    // Pairs delete the curve once its last holder is gone, so the tests free none by hand.
    void TearDown() override { EXPECT_EQ(ICurve::s_live, 0); }

    // A stored pair holding a line with the factor, or a null object.
    static void Store(TestDataStream& stream, const char* name, ICurve* pCurve)
    {
        // The pair takes over the curve and deletes it when this function returns. A caller's
        // pointer must not be used after the call; what remains is the stored form in the stream.
        const CurvePair pair(name, pCurve);
        ASSERT_TRUE(pair.Serialize(stream));
    }
};

TEST_F(TypedPairTest, CopiesShareTheObjectAndANewValueLeavesThemTheOld)
{
    auto* pLine = new CLine();
    CurvePair pair("c", pLine);
    {
        CurvePair copy(pair);
        EXPECT_EQ(copy.GetValue(), pLine);
        EXPECT_EQ(pair.GetValueRefCount(), 2);
        // The new value detaches this pair alone. The copy keeps the line, and its count drops
        // from 2 to 1.
        pair.SetValue(new CFlat());
        EXPECT_EQ(copy.GetValue(), pLine);
        EXPECT_EQ(copy.GetValueRefCount(), 1);
        // Assignment releases the flat curve and shares the line again.
        pair = copy;
        EXPECT_EQ(pair.GetValue(), pLine);
    }
    EXPECT_EQ(pair.GetValueRefCount(), 1);
    // The copy is gone and the pair is the only holder left, so just the line is alive; an
    // unreleased flat curve would make this 2.
    EXPECT_EQ(ICurve::s_live, 1);
}

TEST_F(TypedPairTest, StoredNullEndsWithANullObjectAndCopiesKeepTheOld)
{
    TestDataStream stream;
    Store(stream, "c", nullptr);
    CurvePair pair("old", new CLine());
    const CurvePair copy(pair);
    // The stored null replaces the object of this pair only. The copy's line must survive, which
    // the value 1 * 2 = 2 at the end confirms.
    ASSERT_TRUE(pair.DeSerialize(stream));
    EXPECT_STREQ(pair.GetName(), "c");
    EXPECT_EQ(pair.GetValue(), nullptr);
    ASSERT_NE(copy.GetValue(), nullptr);
    EXPECT_EQ(copy.GetValue()->GetValue(2), 2);
}

TEST_F(TypedPairTest, SharedObjectIsReadIntoAClone)
{
    auto* pStored = new CLine();
    pStored->SetFactor(5);
    TestDataStream stream;
    Store(stream, "c", pStored);

    auto* pLine = new CLine();
    CurvePair pair("c", pLine);
    const CurvePair copy(pair);
    // The count is 2 here, so reading in place would also change the copy. The factor 5 goes into
    // a clone, and the copy keeps the original line with factor 1.
    ASSERT_TRUE(pair.DeSerialize(stream));
    ASSERT_NE(pair.GetValue(), nullptr);
    EXPECT_NE(pair.GetValue(), pLine);
    EXPECT_EQ(pair.GetValue()->GetValue(1), 5);
    EXPECT_EQ(copy.GetValue(), pLine);
    EXPECT_EQ(copy.GetValue()->GetValue(1), 1);
    EXPECT_EQ(copy.GetValueRefCount(), 1);

    // Alone, a pair reads its object in place.
    ICurve* pHeld = pair.GetValue();
    // The pointer can be reused because Store has already deleted the first line.
    pStored = new CLine();
    pStored->SetFactor(7);
    TestDataStream again;
    Store(again, "c", pStored);
    ASSERT_TRUE(pair.DeSerialize(again));
    EXPECT_EQ(pair.GetValue(), pHeld);
    EXPECT_EQ(pair.GetValue()->GetValue(1), 7);
}

TEST_F(TypedPairTest, AnotherClassIsCreatedAndHandedToTheCreationCommand)
{
    TestDataStream stream;
    Store(stream, "c", new CFlat());

    struct Recorder : Vantry::Core::TIArgCommand<ICurve*>
    {
        // Points at a variable of the test, because the command itself is handed over to the pair
        // and is not looked at again.
        ICurve** ppSeen;
        explicit Recorder(ICurve** seen) : ppSeen(seen) {}
        void Execute(ICurve* pCurve) override { *ppSeen = pCurve; }
    };
    ICurve* pSeen = nullptr;
    CurvePair pair("c", new CLine());
    pair.SetCreationCommand(new Recorder(&pSeen));
    const CurvePair copy(pair);
    // The stored class is flat and the held one a line, so a new object is made and passed to the
    // command. The copy goes on holding the line.
    ASSERT_TRUE(pair.DeSerialize(stream));
    ASSERT_NE(pair.GetValue(), nullptr);
    EXPECT_EQ(pair.GetValue(), pSeen);
    EXPECT_STREQ(pair.GetValue()->GetTypeId(), kTypeCFlat.pId);
    EXPECT_STREQ(copy.GetValue()->GetTypeId(), kTypeCLine.pId);
    // Copies share the creation command as they share the object, and a read leaves both with the
    // same one.
    EXPECT_EQ(copy.GetCreationCommand(), pair.GetCreationCommand());
}

TEST_F(TypedPairTest, MissingValueByStreamKind)
{
    TestDataStream complete;
    ASSERT_TRUE(complete.WriteString("name", "c"));
    CurvePair pair("c", new CLine());
    // Only the name is stored. In a complete stream the missing value is an error and the pair
    // ends without an object, so it does not keep the line as an ownership holder would keep its
    // own.
    EXPECT_FALSE(pair.DeSerialize(complete));
    EXPECT_EQ(pair.GetValue(), nullptr);

    TestDataStream incremental(true);
    auto* pLine = new CLine();
    CurvePair kept("c", pLine);
    const CurvePair copy(kept);
    // An empty incremental stream means "no change": the read succeeds and both pairs still have
    // an object.
    EXPECT_TRUE(kept.DeSerialize(incremental));
    ASSERT_NE(kept.GetValue(), nullptr);
    EXPECT_EQ(copy.GetValue(), pLine);

    // A changed factor alone, in an incremental stream, goes to a copy of the shared object.
    TestDataStream change(true);
    // Built by hand with neither null flag nor type, so the content must be found through the
    // class of the object that the pair already holds.
    TestDataStream& content = change.AddChild("value").AddChild(MakeTypeContentName(kTypeCLine.pId).GetString());
    ASSERT_TRUE(content.WriteFloat64("factor", 3));
    ASSERT_TRUE(kept.DeSerialize(change));
    // The change to 3 reaches this pair alone; the copy still answers with factor 1.
    EXPECT_EQ(kept.GetValue()->GetValue(1), 3);
    EXPECT_EQ(copy.GetValue()->GetValue(1), 1);
}

TEST_F(TypedPairTest, ListOfPairsThroughXml)
{
    std::list<CurvePair> written;
    written.emplace_back("a", new CLine());
    // The pair starts without an object and receives one afterwards, so the list also stores a
    // value set later.
    written.emplace_back("b", nullptr);
    written.back().SetValue(new CFlat());
    CXmlDataObject document;
    ASSERT_TRUE(document.WriteObject("curves", TStdContainerSerializer<std::list<CurvePair>>(&written, "c")));

    // Starts empty, so both pairs are created by the reader and get their names, classes and
    // objects from the document.
    std::list<CurvePair> read;
    TStdContainerDeSerializer<CurvePair> reader(&read, "c");
    ASSERT_TRUE(document.ReadObject("curves", reader));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_STREQ(read.front().GetName(), "a");
    EXPECT_STREQ(read.front().GetValue()->GetTypeId(), kTypeCLine.pId);
    // A count of 1 shows that the list entry is the only holder and that no temporary pair used
    // while reading still shares the curve.
    EXPECT_EQ(read.front().GetValueRefCount(), 1);
    EXPECT_STREQ(read.back().GetValue()->GetTypeId(), kTypeCFlat.pId);
}

} // namespace
} // namespace SerializerTemplatesTest
